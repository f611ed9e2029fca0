#include "product.h"
#include "config.h"
#include "config_text.h"
#include "text.h"
#include "window.h"
#include <windows.h>

bool RequestProductClose(const char* installDir) {
    OwnedText handleFile = JoinText(installDir, "\\win.lock");
    OwnedText handleText = ReadConfigItem(handleFile, "传递", "窗口句柄");
    FreeBlock(handleFile);
    int32_t handle = ToInteger(handleText);
    FreeBlock(handleText);
    // The handle is only a number the product wrote down: the window behind it now may be any
    // window, so the title decides.
    OwnedText title = ReadWindowTitle(handle);
    bool isProduct = !TextIsEmpty(title) && TextEquals(title, ProductIdentity::ProductWindowTitle);
    FreeBlock(title);
    if (isProduct) PostMessageA(reinterpret_cast<HWND>(static_cast<INT_PTR>(handle)), WM_CLOSE, 0, 0);
    return isProduct;
}
