#include "platform/render/SurfaceNets.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <limits>

namespace engine {

namespace {

Vec3 Gradient(const DistanceFunction& f, Vec3 p, float h) {
    Vec3 g{f({p.x + h, p.y, p.z}) - f({p.x - h, p.y, p.z}), f({p.x, p.y + h, p.z}) - f({p.x, p.y - h, p.z}),
           f({p.x, p.y, p.z + h}) - f({p.x, p.y, p.z - h})};
    return g * (0.5f / h);
}

// Spreads the bits of a 10-bit number three apart, for a Morton code.
uint32_t Spread(uint32_t v) {
    v &= 0x3ff;
    v = (v | (v << 16)) & 0x030000ff;
    v = (v | (v << 8)) & 0x0300f00f;
    v = (v | (v << 4)) & 0x030c30c3;
    v = (v | (v << 2)) & 0x09249249;
    return v;
}

// Triangles in Morton order of where they are, vertices numbered by first use: what is drawn
// together sits together, so a renderer's vertex cache shades each vertex about once (in the
// order the quads were made, a vertex came back in three far-apart passes, one per axis).
void KeepNearTogether(SurfaceNetsResult& m, Vec3 lo, float cell) {
    const size_t triangles = m.triangles.size() / 3;
    std::vector<std::pair<uint32_t, uint32_t>> order(triangles);
    for (size_t t = 0; t < triangles; ++t) {
        const Vec3 c = (m.vertices[m.triangles[t * 3]] + m.vertices[m.triangles[t * 3 + 1]] + m.vertices[m.triangles[t * 3 + 2]]) /
                       3.0f;
        auto q = [&](float x, float from) { return static_cast<uint32_t>(std::max(0.0f, (x - from) / (cell * 2))); };
        order[t] = {Spread(q(c.x, lo.x)) | (Spread(q(c.y, lo.y)) << 1) | (Spread(q(c.z, lo.z)) << 2), static_cast<uint32_t>(t)};
    }
    std::sort(order.begin(), order.end());
    constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();
    std::vector<uint32_t> renumber(m.vertices.size(), kNone);
    std::vector<Vec3> vertices, normals;
    std::vector<uint32_t> tris;
    vertices.reserve(m.vertices.size());
    normals.reserve(m.vertices.size());
    tris.reserve(m.triangles.size());
    for (const auto& [code, t] : order)
        for (int k = 0; k < 3; ++k) {
            uint32_t& to = renumber[m.triangles[t * 3 + static_cast<uint32_t>(k)]];
            if (to == kNone) {
                to = static_cast<uint32_t>(vertices.size());
                vertices.push_back(m.vertices[m.triangles[t * 3 + static_cast<uint32_t>(k)]]);
                normals.push_back(m.normals[m.triangles[t * 3 + static_cast<uint32_t>(k)]]);
            }
            tris.push_back(to);
        }
    m.vertices = std::move(vertices);
    m.normals = std::move(normals);
    m.triangles = std::move(tris);
}

} // namespace

SurfaceNetsResult PolygoniseDistance(const DistanceFunction& f, Vec3 lo, Vec3 hi, float cell) {
    assert(cell > 0);
    SurfaceNetsResult out;
    const int nx = std::max(2, static_cast<int>(std::ceil((hi.x - lo.x) / cell)) + 1);
    const int ny = std::max(2, static_cast<int>(std::ceil((hi.y - lo.y) / cell)) + 1);
    const int nz = std::max(2, static_cast<int>(std::ceil((hi.z - lo.z) / cell)) + 1);
    auto at = [&](int i, int j, int k) { return (static_cast<size_t>(k) * static_cast<size_t>(ny) + static_cast<size_t>(j)) *
                                                     static_cast<size_t>(nx) +
                                                 static_cast<size_t>(i); };
    auto point = [&](int i, int j, int k) {
        return Vec3{lo.x + static_cast<float>(i) * cell, lo.y + static_cast<float>(j) * cell, lo.z + static_cast<float>(k) * cell};
    };
    std::vector<float> field(static_cast<size_t>(nx) * static_cast<size_t>(ny) * static_cast<size_t>(nz));
    for (int k = 0; k < nz; ++k)
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) field[at(i, j, k)] = f(point(i, j, k));

    // One vertex per cube the surface passes through: the mean of its edges' crossings.
    constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();
    std::vector<uint32_t> vertexOf(field.size(), kNone); // by the cube's lowest corner
    static constexpr int kEdges[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
                                          {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    for (int k = 0; k + 1 < nz; ++k)
        for (int j = 0; j + 1 < ny; ++j)
            for (int i = 0; i + 1 < nx; ++i) {
                std::array<float, 8> d;
                int inside = 0;
                for (int c = 0; c < 8; ++c) {
                    d[static_cast<size_t>(c)] = field[at(i + (c & 1), j + ((c >> 1) & 1), k + ((c >> 2) & 1))];
                    if (d[static_cast<size_t>(c)] < 0) ++inside;
                }
                if (inside == 0 || inside == 8) continue;
                Vec3 sum;
                int crossings = 0;
                for (const auto& e : kEdges) {
                    float da = d[static_cast<size_t>(e[0])], db = d[static_cast<size_t>(e[1])];
                    if ((da < 0) == (db < 0)) continue;
                    float t = da / (da - db);
                    Vec3 pa{static_cast<float>(e[0] & 1), static_cast<float>((e[0] >> 1) & 1), static_cast<float>((e[0] >> 2) & 1)};
                    Vec3 pb{static_cast<float>(e[1] & 1), static_cast<float>((e[1] >> 1) & 1), static_cast<float>((e[1] >> 2) & 1)};
                    sum += pa + (pb - pa) * t;
                    ++crossings;
                }
                Vec3 p = point(i, j, k) + sum * (cell / static_cast<float>(crossings));
                vertexOf[at(i, j, k)] = static_cast<uint32_t>(out.vertices.size());
                out.vertices.push_back(p);
            }

    // Pulled onto the surface along the gradient, kept inside its cube's neighbourhood.
    const float h = cell * 0.25f;
    out.normals.resize(out.vertices.size());
    for (size_t v = 0; v < out.vertices.size(); ++v) {
        Vec3 p = out.vertices[v];
        for (int step = 0; step < 3; ++step) {
            Vec3 g = Gradient(f, p, h);
            float g2 = g.LengthSquared();
            if (g2 < 1e-12f) break;
            Vec3 move = g * (-f(p) / g2);
            if (move.Length() > cell) move = move.Normalized() * cell;
            p += move;
        }
        if (Vec3::Distance(p, out.vertices[v]) < cell * 1.5f) out.vertices[v] = p;
        out.normals[v] = Gradient(f, out.vertices[v], h).Normalized();
    }

    // A quad across every grid edge the surface crosses, from the four cubes around it. The
    // cubes are listed turning right-handed about the edge's direction, which makes the quad
    // face along it: right when the edge runs from inside to outside, else turned round.
    auto quad = [&](uint32_t a, uint32_t b, uint32_t c, uint32_t d, bool flip) {
        if (a == kNone || b == kNone || c == kNone || d == kNone) return;
        if (flip) std::swap(b, d);
        // Split along the diagonal that leaves neither half folded against the surface's normals
        // (then the shorter one); the order a b c d goes round the quad.
        const auto& V = out.vertices;
        const auto& N = out.normals;
        auto facing = [&](uint32_t x, uint32_t y, uint32_t z) {
            return Vec3::Dot(Vec3::Cross(V[y] - V[x], V[z] - V[x]).Normalized(), (N[x] + N[y] + N[z]).Normalized());
        };
        const float viaAC = std::min(facing(a, b, c), facing(a, c, d)), viaBD = std::min(facing(a, b, d), facing(b, c, d));
        const bool acShorter = (V[a] - V[c]).LengthSquared() <= (V[b] - V[d]).LengthSquared();
        const bool ac = (viaAC > 0.2f) == (viaBD > 0.2f) ? acShorter : viaAC > viaBD;
        if (ac) out.triangles.insert(out.triangles.end(), {a, b, c, a, c, d});
        else out.triangles.insert(out.triangles.end(), {a, b, d, b, c, d});
    };
    for (int k = 1; k + 1 < nz; ++k)
        for (int j = 1; j + 1 < ny; ++j)
            for (int i = 0; i + 1 < nx; ++i) { // edges along x
                float da = field[at(i, j, k)], db = field[at(i + 1, j, k)];
                if ((da < 0) == (db < 0)) continue;
                quad(vertexOf[at(i, j - 1, k - 1)], vertexOf[at(i, j, k - 1)], vertexOf[at(i, j, k)], vertexOf[at(i, j - 1, k)],
                     !(da < 0));
            }
    for (int k = 1; k + 1 < nz; ++k)
        for (int j = 0; j + 1 < ny; ++j)
            for (int i = 1; i + 1 < nx; ++i) { // edges along y
                float da = field[at(i, j, k)], db = field[at(i, j + 1, k)];
                if ((da < 0) == (db < 0)) continue;
                quad(vertexOf[at(i - 1, j, k - 1)], vertexOf[at(i - 1, j, k)], vertexOf[at(i, j, k)], vertexOf[at(i, j, k - 1)],
                     !(da < 0));
            }
    for (int k = 0; k + 1 < nz; ++k)
        for (int j = 1; j + 1 < ny; ++j)
            for (int i = 1; i + 1 < nx; ++i) { // edges along z
                float da = field[at(i, j, k)], db = field[at(i, j, k + 1)];
                if ((da < 0) == (db < 0)) continue;
                quad(vertexOf[at(i - 1, j - 1, k)], vertexOf[at(i, j - 1, k)], vertexOf[at(i, j, k)], vertexOf[at(i - 1, j, k)],
                     !(da < 0));
            }

    KeepNearTogether(out, lo, cell);
    return out;
}

} // namespace engine
