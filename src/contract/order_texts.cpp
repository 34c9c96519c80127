/*
 * Maps order state codes and combination codes to fixed GBK texts. Both functions return pointers
 * to string literals, so the results live as long as the program, must not be freed and are never
 * null. The texts are spelt as byte escapes so that they do not depend on the encoding the source
 * is compiled in.
 */
#include "contract/order_texts.h"

#include <cstring>

namespace tillerbay {

const char* orderStatusCodeText(uint32_t code) {
    switch (code) {
    case 1: return "\xc9\xd0\xce\xb4\xb4\xa5\xb7\xa2";                                     // 尚未触发
    case 2: return "\xce\xb4\xb3\xc9\xbd\xbb\xbb\xb9\xd4\xda\xb6\xd3\xc1\xd0\xd6\xd0";         // 未成交还在队列中
    case 3: return "\xb2\xbf\xb7\xd6\xb3\xc9\xbd\xbb\xbb\xb9\xd4\xda\xb6\xd3\xc1\xd0\xd6\xd0"; // 部分成交还在队列中
    case 4: return "\xc8\xab\xb2\xbf\xb3\xc9\xbd\xbb";                                     // 全部成交
    case 5: return "\xb3\xb7\xb5\xa5";                                                     // 撤单
    case 6: return "\xb2\xbf\xb7\xd6\xb3\xc9\xbd\xbb\xb2\xbb\xd4\xda\xb6\xd3\xc1\xd0\xd6\xd0"; // 部分成交不在队列中
    case 7: return "\xce\xb4\xb3\xc9\xbd\xbb\xb2\xbb\xd4\xda\xb6\xd3\xc1\xd0\xd6\xd0";         // 未成交不在队列中
    // Code 0 and codes from 8 up end here, so a caller can pass an unchecked value.
    default: return "\xce\xb4\xd6\xaa";                                                    // 未知
    }
}

const char* combTypeName(const char* code) {
    struct Row {
        const char* code;
        const char* name;
    };
    static const Row kRows[] = {
        {"CNSJC", "\xc8\xcf\xb9\xba\xc5\xa3\xca\xd0"}, // 认购牛市
        {"CXSJC", "\xc8\xcf\xb9\xba\xd0\xdc\xca\xd0"}, // 认购熊市
        {"PXSJC", "\xc8\xcf\xb9\xc1\xd0\xdc\xca\xd0"}, // 认沽熊市
        {"PNSJC", "\xc8\xcf\xb9\xc1\xc5\xa3\xca\xd0"}, // 认沽牛市
        {"KS", "\xbf\xe7\xca\xbd"},                   // 跨式
        {"KKS", "\xbf\xed\xbf\xe7\xca\xbd"},          // 宽跨式
    };
    // Null skips the search and gives the same empty text as an unknown code.
    if (code != nullptr) {
        for (const Row& row : kRows) {
            if (std::strcmp(row.code, code) == 0) {
                return row.name;
            }
        }
    }
    return "";
}

} // namespace tillerbay
