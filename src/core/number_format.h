#pragma once

// Writes `price` with as many decimals as the tick size needs (0.01 two, 0.2 one, 1 none) into `out`
// (at least 23 bytes) and returns it; the empty text for NaN, infinity or magnitudes of 1e15 and more.
char* formatPriceByTick(double price, double tick, char* out);

// 1.0, -1.0 or 0.0 by the sign of the value; NaN for NaN.
double signOf(double value);
