#pragma once

// Display name of a bar period code (0 "TICK" ... 18 "月线", 20 "年线"), in the system code page
// (GBK) as every in-memory text; the empty text for any other code.
const char* periodName(int code);
const char* periodLabel(int code);
