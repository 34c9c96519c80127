#pragma once
// The geometry of the 3-D volatility surface, apart from any device: the point record the host views
// hand over, the ranges and placements of the points in the cube [-1, 1]³, the colour scale, the
// tick choice of the three axes, the marker sphere, the triangulated surface through a grid of points
// and the floor corners nearest the eye. Pure functions; UI thread only like their users.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/soft3d.h"

namespace options {

// What the host views keep in a point beside the surface's fields: the option contracts a click on
// the point hands to the linked panes.
struct SurfaceHostData {
    char callCode[33] = {};
    char putCode[33] = {};
    std::int32_t contractKind = 0;
};

struct SurfacePoint {
    float x = 0;
    float xValue = 0;
    char xText[64] = {};
    float z = 0;
    float zValue = 0;
    char zText[64] = {};
    float y = 0;
    char yText[64] = {};
    float colour[4] = {};            // written by the surface
    platform::gfx::Matrix4 placement;  // written by the surface: the point's position in the cube
    std::int32_t hovered = 0;        // written by the surface
    SurfaceHostData host;
};

using SurfaceVertex = platform::gfx::LitVertex;

struct SurfaceRange {
    float min = 0, max = 0;
};

struct SurfaceTick {
    int position = 0;  // the data value (key / 1000, truncated)
    std::string label;
};

struct SurfaceMesh {
    std::vector<SurfaceVertex> vertices;
    std::vector<std::uint32_t> indices;
};

// The widened ranges of x, z and y: the points' smallest and largest values, each end moved out by
// 5 % of the span (of the value's size, or 1 around 0, when the bounds are equal).
void surfaceRanges(const std::vector<SurfacePoint>& points, SurfaceRange& x, SurfaceRange& z, SurfaceRange& y);
// The cube coordinate of a value over a range: 2 (v - min) / (max - min) - 1.
float normalizedIn(float v, const SurfaceRange& r);
// The colour at t in [0, 1] of the five-stop scale (blue, cyan, green, yellow, red); alpha 1.
std::array<float, 4> surfaceColour(float t);
// The colour limits: the 5th and 95th percentile of y with at least 20 points (the extremes when
// those meet), else the widened y range.
SurfaceRange colourLimits(const std::vector<SurfacePoint>& points, const SurfaceRange& y);
// Placements and colours of every point.
void placeSurfacePoints(std::vector<SurfacePoint>& points, const SurfaceRange& x, const SurfaceRange& z,
                        const SurfaceRange& y);

// At most five ticks of a horizontal axis from its labels by key (llrint(v x 1000)), in key order.
std::vector<SurfaceTick> sampleTicks(const std::vector<std::pair<long long, std::string>>& byKey);
// The labels of x (or z) by key, a later point replacing an earlier one of the same key.
std::vector<std::pair<long long, std::string>> ticksByKey(const std::vector<SurfacePoint>& points, bool zAxis);
// Round ticks over [lo, hi]: none unless lo < hi, else at least lo and hi. With a `resolution` (the
// step of the labels' printed precision, 0.01 for "%.2f") the step is never finer than it, and two
// ends that would print alike give one tick.
std::vector<float> niceTicks(float lo, float hi, float resolution = 0);
// The y labels of the surface: printed with two decimals, so their step is at least 0.01.
inline constexpr const char* kSurfaceYLabelFormat = "%.2f";
inline constexpr float kSurfaceYLabelStep = 0.01f;

// The marker sphere of 20 stacks and 20 slices: 401 vertices, 2280 indices.
SurfaceMesh markerSphere(float radius, const std::array<float, 4>& colour);
// The marker's radius for a number of points.
float markerRadius(std::size_t points);
// The triangles through the grid the points span; empty for fewer than 4 points, a single x or z, or
// no complete grid square.
SurfaceMesh buildSurfaceMesh(const std::vector<SurfacePoint>& points);

// The floor corners in order: (-1, -1, -1), (1, -1, -1), (1, -1, 1), (-1, -1, 1).
extern const std::array<std::array<float, 3>, 4> kFloorCorners;
struct NearestCorners {
    int nearest = -1, second = -1, side = -1;
};
NearestCorners findNearestCorners(const std::array<float, 3>& eye);

}  // namespace options
