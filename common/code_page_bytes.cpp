/*
 * Reads the lead-byte pairs in order, stopping at a pair of zeros or after twelve bytes.
 */
#include "code_page_bytes.h"

bool IsLeadByte(const LeadBytes& lead, unsigned char byte) {
    for (int i = 0; i + 1 < 12 && (lead.ranges[i] || lead.ranges[i + 1]); i += 2)
        if (byte >= lead.ranges[i] && byte <= lead.ranges[i + 1]) return true;
    return false;
}
