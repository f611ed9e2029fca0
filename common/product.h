// The product: the fixed strings that name it, shared by the launcher and the worker, and the
// request that asks its running copy to close.
#pragma once

#ifndef PRODUCT_WEB_ADDRESS
#error "the build gives PRODUCT_WEB_ADDRESS"
#endif

#define PRODUCT_NAME "Tandril"
#define PRODUCT_FAMILY "OrvellePC"
#define PRODUCT_VERSION "V1.0"

namespace ProductIdentity {
const char* const Name = PRODUCT_NAME;
const char* const Family = PRODUCT_FAMILY;
const char* const Version = PRODUCT_VERSION;
const char* const UninstallKeyName = "morvek_vun";
const char* const UninstallKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\morvek_vun";
const char* const InstallDirValue = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\morvek_vun\\RunPath";
const char* const StartMenuFolder = PRODUCT_FAMILY "\\" PRODUCT_NAME;
const char* const DesktopShortcut = PRODUCT_NAME ".lnk";
// The product's main window carries exactly this title; two blanks before the web address.
const char* const ProductWindowTitle = PRODUCT_FAMILY " - " PRODUCT_NAME " " PRODUCT_VERSION "  " PRODUCT_WEB_ADDRESS;
const char* const Question = "是否确认卸载 " PRODUCT_NAME " " PRODUCT_VERSION;
const char* const CompletionMessage = PRODUCT_FAMILY " - " PRODUCT_NAME PRODUCT_VERSION " 卸载完成";
}  // namespace ProductIdentity

// The file through which the worker learns that the launcher has ended, in the temporary folder.
#define LOCK_FILE_NAME "qvUninstall.tem"

// Asks the product's running copy to close: reads its main window's handle from "win.lock" in the
// installation directory and posts WM_CLOSE to that window when, and only when, it carries
// exactly ProductWindowTitle. Does not wait for the product. True when the request was posted.
bool RequestProductClose(const char* installDir);
