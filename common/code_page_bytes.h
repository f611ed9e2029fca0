// The byte-level rule of the system's ANSI code page, free of Windows so it can be tested anywhere:
// which bytes begin a two-byte character. Which ones do is the code page's business, not a fixed
// range: in 936 the euro sign 0x80 stands alone, and in 1252 every byte does.
#pragma once

// The lead-byte ranges as GetCPInfo gives them: pairs of first and last byte, ended by a pair of
// zeros. A single-byte code page has none.
struct LeadBytes {
    unsigned char ranges[12];
};
bool IsLeadByte(const LeadBytes& lead, unsigned char byte);
