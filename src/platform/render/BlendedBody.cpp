/*
 * Turns a list of round-cone parts into a mesh by treating them as one distance function and
 * finding where it crosses zero. Field prepares each part once, then combines the parts at a
 * queried point in list order. BuildBlendedBody polygonises that field on a grid and measures each
 * vertex against the separate parts again for colours and bone weights; BuildRoundBody instead
 * shoots rays from a centre and places a vertex on each. BodyDistance samples the field at a
 * single point.
 */
#include "platform/render/BlendedBody.hpp"

#include "platform/render/SurfaceNets.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <limits>

namespace engine {

namespace {

// Distance to a cone with rounded ends around a..b, radii ra at a and rb at b.
float RoundCone(Vec3 p, Vec3 a, Vec3 b, float ra, float rb) {
    const Vec3 ba = b - a;
    const float l2 = ba.LengthSquared();
    const Vec3 pa = p - a;
    // With the ends almost together there is no axis to divide by, so the part becomes a sphere of
    // the larger radius.
    if (l2 < 1e-10f) return pa.Length() - std::max(ra, rb);
    const float rr = ra - rb;
    const float a2 = l2 - rr * rr;
    const float il2 = 1.0f / l2;
    const float y = Vec3::Dot(pa, ba);
    const float z = y - l2;
    // x2, y2 and z2 are squared distances (from the axis, and along it from a and from b), all
    // scaled by l2 squared; multiplying a root by il2 undoes that.
    const float x2 = (pa * l2 - ba * y).LengthSquared();
    const float y2 = y * y * l2;
    const float z2 = z * z * l2;
    const float k = (rr > 0 ? 1.0f : rr < 0 ? -1.0f : 0.0f) * rr * rr * x2;
    // Past b's end the nearest point is on b's sphere, before a's end on a's; what is left falls
    // to the slanted side. For a = (0,0,0), b = (0,2,0), both radii 0.5 and p = (1,1,0), x2 is 16
    // and the last line gives 4 * 0.25 - 0.5 = 0.5.
    if ((z > 0 ? 1.0f : z < 0 ? -1.0f : 0.0f) * a2 * z2 > k) return std::sqrt(x2 + z2) * il2 - rb;
    if ((y > 0 ? 1.0f : y < 0 ? -1.0f : 0.0f) * a2 * y2 < k) return std::sqrt(x2 + y2) * il2 - ra;
    return (std::sqrt(x2 * a2 * il2) + y * rr) * il2 - ra;
}

// Equal distances are lowered the most, by k / 4: 0.1 and 0.1 with k = 0.04 give 0.09. Once they
// differ by k or more, this is the plain minimum.
float SoftMin(float a, float b, float k) {
    if (k <= 0) return std::min(a, b);
    const float h = std::max(k - std::fabs(a - b), 0.0f) / k;
    return std::min(a, b) - h * h * k * 0.25f;
}

// Negating both inputs and the result mirrors the soft minimum, so equal values are raised by k /
// 4 instead.
float SoftMax(float a, float b, float k) { return -SoftMin(-a, -b, k); }

// A part made ready for sampling: mesh space to its own (un-squashed) space.
struct Prepared {
    Mat4 toPart;
    Vec3 a, b;
    float squashMin = 1;
    Vec3 lo, hi; // mesh-space box beyond which it adds nothing
};

struct Field {
    // A reference, so the caller's vector must outlive the Field; the bones are read only in the
    // constructor.
    const std::vector<BodyPart>& parts;
    std::vector<Prepared> prepared;
    float blend;

    // Added to the distance, so a positive value moves the zero surface inward: with 0.01 it lies
    // where the parts alone read -0.01.
    float inset = 0;

    Field(const std::vector<BodyBone>& bones, const std::vector<BodyPart>& ps, float defaultBlend, float insetBy = 0)
        : parts(ps), blend(defaultBlend), inset(insetBy) {
        for (const BodyPart& part : ps) {
            assert(part.bone >= 0 && static_cast<size_t>(part.bone) < bones.size());
            Prepared p;
            const Vec3 s = part.squash;
            // Bone space, then shifted to a and scaled down so the part is a plain round cone.
            Mat4 unsquash = Mat4::TRS({}, Quat::Identity(), {1 / s.x, 1 / s.y, 1 / s.z}) *
                            Mat4::TRS(part.a * -1.0f, Quat::Identity(), Vec3::One());
            // The rightmost transform applies first: mesh to bone space, then a to the origin,
            // then the division by squash.
            p.toPart = unsquash * bones[static_cast<size_t>(part.bone)].bind.Inverse();
            p.a = {};
            // Divided by squash to match toPart: an axis 0.3 long with a squash of 0.5 along it is
            // 0.6 long in the part's own space.
            p.b = Vec3{(part.b.x - part.a.x) / s.x, (part.b.y - part.a.y) / s.y, (part.b.z - part.a.z) / s.z};
            // Part multiplies by the smallest scale so that, for an unscaled bone, the distance is
            // never overstated: with squash (1, 1, 0.5), 0.2 in part space reads as 0.1.
            p.squashMin = std::min({s.x, s.y, s.z});
            // Radii of 0.05 and 0.08, a largest squash of 1.5 and a blend of 0.03 reach 0.12 +
            // 0.03 + 0.01 = 0.16. A negative part blend loses to the default here.
            const float reach = std::max(part.radiusA, part.radiusB) * std::max({s.x, s.y, s.z}) +
                                std::max(defaultBlend, part.blend) + 0.01f;
            const Mat4& bind = bones[static_cast<size_t>(part.bone)].bind;
            Vec3 wa = bind.MultiplyPoint(part.a), wb = bind.MultiplyPoint(part.b);
            p.lo = Vec3::Min(wa, wb) - Vec3::One() * reach;
            p.hi = Vec3::Max(wa, wb) + Vec3::One() * reach;
            prepared.push_back(p);
        }
    }

    float Part(size_t i, Vec3 p) const {
        const Prepared& q = prepared[i];
        return RoundCone(q.toPart.MultiplyPoint(p), q.a, q.b, parts[i].radiusA, parts[i].radiusB) * q.squashMin;
    }

    static bool Inside(Vec3 p, Vec3 lo, Vec3 hi) {
        return p.x >= lo.x && p.y >= lo.y && p.z >= lo.z && p.x <= hi.x && p.y <= hi.y && p.z <= hi.z;
    }

    float operator()(Vec3 p) const {
        // The value of empty space: a point outside all the boxes reads 1 plus the inset.
        float d = 1.0f;
        for (size_t i = 0; i < parts.size(); ++i) {
            if (!Inside(p, prepared[i].lo, prepared[i].hi)) continue;
            const float k = parts[i].blend >= 0 ? parts[i].blend : blend;
            const float di = Part(i, p);
            // List order matters: a carve cuts only what came before it, and a later part can fill
            // the cut again. Negating di turns the part inside out, so its interior becomes
            // outside.
            d = parts[i].carve ? SoftMax(d, -di, k) : SoftMin(d, di, k);
        }
        return d + inset;
    }
};

// Up to BoneWeight::kSlots bones and weights for a vertex: the nearest bone, and its parent and children
// as near as `reach` beyond it, fading out with the distance.
BoneWeight WeightsFor(const std::vector<float>& boneDistance, const std::vector<BodyBone>& bones, float reach) {
    int nearest = 0;
    for (size_t b = 1; b < boneDistance.size(); ++b)
        if (boneDistance[b] < boneDistance[static_cast<size_t>(nearest)]) nearest = static_cast<int>(b);
    std::array<std::pair<float, int>, 16> found{};
    size_t n = 0;
    const float dn = boneDistance[static_cast<size_t>(nearest)];
    for (size_t b = 0; b < bones.size() && n < found.size(); ++b) {
        const int bi = static_cast<int>(b);
        // A root's parent of -1 matches no bone index, so a root is related only to itself and its
        // children.
        const bool related = bi == nearest || bones[b].parent == nearest || bones[static_cast<size_t>(nearest)].parent == bi;
        if (!related) continue;
        // The nearest bone has t = 0 and weight 1. With a reach of 0.05, a parent 0.02 farther has
        // t = 0.4 and weight 0.36, which normalise to about 0.74 and 0.26.
        const float t = (boneDistance[b] - dn) / reach;
        if (t >= 1) continue;
        found[n++] = {(1 - t) * (1 - t), bi};
    }
    std::sort(found.begin(), found.begin() + static_cast<long>(n), [](auto& x, auto& y) { return x.first > y.first; });
    // Cut before summing, so the weights that are kept add up to 1.
    n = std::min<size_t>(n, BoneWeight::kSlots);
    float total = 0;
    for (size_t i = 0; i < n; ++i) total += found[i].first;
    BoneWeight w;
    for (int k = 0; k < BoneWeight::kSlots; ++k) {
        const auto ks = static_cast<size_t>(k);
        w.bone[k] = ks < n ? static_cast<uint8_t>(found[ks].second) : 0;
        w.weight[k] = ks < n ? found[ks].first / total : 0.0f;
    }
    return w;
}

} // namespace

float BodyDistance(const std::vector<BodyBone>& bones, const std::vector<BodyPart>& parts, const BlendedBodySettings& s, Vec3 p) {
    // The inset is not passed on, so this measures the full body whatever s.inset says. Each call
    // prepares all the parts anew.
    return Field(bones, parts, s.blend)(p);
}

std::shared_ptr<Mesh> BuildRoundBody(std::string name, const std::vector<BodyPart>& parts, Vec3 centre, int segments, int rings,
                                     const BlendedBodySettings& s) {
    assert(segments >= 3 && rings >= 2);
    // A single root bone with the default transform stands in for a skeleton, so every part must
    // name bone 0.
    const std::vector<BodyBone> one(1);
    Field field(one, parts, s.blend, s.inset);
    assert(field(centre) < 0 && "the centre is inside the body");
    // Where the ray from the centre along `dir` leaves the body: stepped out, then halved in.
    auto surface = [&](Vec3 dir) {
        float inside = 0, step = 0.01f, t = step;
        // Stops at the first sample outside, or at a distance of 10. A surface at 0.123 is
        // bracketed by 0.12 and 0.13, and the 24 halvings then shrink that bracket.
        while (field(centre + dir * t) < 0 && t < 10) {
            inside = t;
            t += step;
        }
        float outside = t;
        for (int i = 0; i < 24; ++i) {
            const float mid = (inside + outside) * 0.5f;
            (field(centre + dir * mid) < 0 ? inside : outside) = mid;
        }
        return centre + dir * ((inside + outside) * 0.5f);
    };
    auto gradient = [&](Vec3 p) {
        const float h = 0.001f;
        // Central differences point outward, the way the distance grows; the division by 2h is
        // left out because only the direction survives normalising.
        return Vec3{field({p.x + h, p.y, p.z}) - field({p.x - h, p.y, p.z}), field({p.x, p.y + h, p.z}) - field({p.x, p.y - h, p.z}),
                    field({p.x, p.y, p.z + h}) - field({p.x, p.y, p.z - h})}
            .Normalized();
    };
    std::vector<Vec3> v, n;
    std::vector<Color> colors;
    std::vector<uint32_t> tris;
    const float pi = 3.14159265f;
    for (int r = 0; r <= rings; ++r) {
        const float lat = pi * static_cast<float>(r) / static_cast<float>(rings); // 0 at the top
        // The last column repeats the first one's positions, so a quad's right edge is always
        // index + 1 with no wrapping. 8 segments and 4 rings make 9 * 5 = 45 vertices.
        for (int j = 0; j <= segments; ++j) {
            const float lon = 2 * pi * static_cast<float>(j) / static_cast<float>(segments);
            const Vec3 dir{std::sin(lat) * std::sin(lon), std::cos(lat), std::sin(lat) * std::cos(lon)};
            const Vec3 p = surface(dir);
            v.push_back(p);
            n.push_back(gradient(p));
            float nearest = std::numeric_limits<float>::max();
            Color c = Color::White();
            for (size_t i = 0; i < parts.size(); ++i)
                if (!parts[i].carve)
                    if (float d = field.Part(i, p); d < nearest) {
                        nearest = d;
                        c = parts[i].color;
                    }
            colors.push_back(c);
        }
    }
    const auto row = static_cast<uint32_t>(segments + 1);
    for (uint32_t r = 0; r < static_cast<uint32_t>(rings); ++r)
        for (uint32_t j = 0; j < static_cast<uint32_t>(segments); ++j) {
            // a and b lie on the upper row, d and c below them. With 8 segments, r = 1 and j = 2
            // give a = 11, b = 12, c = 21, d = 20.
            const uint32_t a = r * row + j, b = a + 1, c = a + row + 1, d = a + row;
            // Clockwise seen from outside; the poles' rows are single points.
            if (r > 0) tris.insert(tris.end(), {a, c, b});
            if (r + 1 < static_cast<uint32_t>(rings)) tris.insert(tris.end(), {a, d, c});
        }
    auto mesh = std::make_shared<Mesh>(std::move(name));
    mesh->SetVertices(std::move(v));
    mesh->SetNormals(std::move(n));
    mesh->SetColors(std::move(colors));
    mesh->SetTriangles(std::move(tris));
    return mesh;
}

std::shared_ptr<Mesh> BuildBlendedBody(std::string name, const std::vector<BodyBone>& bones, const std::vector<BodyPart>& parts,
                                       const BlendedBodySettings& s) {
    // WeightsFor stores bone indices in a uint8_t, which bounds the count.
    assert(!bones.empty() && bones.size() <= 255);
    Field field(bones, parts, s.blend, s.inset);
    Vec3 lo = Vec3::One() * std::numeric_limits<float>::max(), hi = lo * -1.0f;
    for (size_t i = 0; i < parts.size(); ++i) {
        // A carve only removes material, so it never needs to widen the grid.
        if (parts[i].carve) continue;
        lo = Vec3::Min(lo, field.prepared[i].lo);
        hi = Vec3::Max(hi, field.prepared[i].hi);
    }
    const Vec3 pad = Vec3::One() * (s.cellSize * 2);
    SurfaceNetsResult surface = PolygoniseDistance(field, lo - pad, hi + pad, s.cellSize);

    auto mesh = std::make_shared<Mesh>(std::move(name));
    const size_t count = surface.vertices.size();
    std::vector<Color> colors(count);
    std::vector<BoneWeight> weights(count);
    std::vector<float> boneDistance(bones.size());
    std::vector<float> partDistance;
    for (size_t v = 0; v < count; ++v) {
        const Vec3 p = surface.vertices[v];
        // A bone with no added parts keeps this maximum, so it never passes the reach test in
        // WeightsFor.
        std::fill(boneDistance.begin(), boneDistance.end(), std::numeric_limits<float>::max());
        partDistance.clear();
        float nearestPart = std::numeric_limits<float>::max();
        for (size_t i = 0; i < parts.size(); ++i) {
            const float d = parts[i].carve ? std::numeric_limits<float>::max() : field.Part(i, p);
            // Carves get a placeholder too, so that partDistance keeps the same indices as parts.
            partDistance.push_back(d);
            if (parts[i].carve) continue;
            float& bd = boneDistance[static_cast<size_t>(parts[i].bone)];
            bd = std::min(bd, d);
            nearestPart = std::min(nearestPart, d);
        }
        // The nearest part's colour, fading into its neighbours' over `colorBlend` (no jagged
        // line where the shirt meets the trousers).
        Color c{0, 0, 0, 0};
        float total = 0;
        for (size_t i = 0; i < parts.size(); ++i) {
            if (parts[i].carve) continue;
            // The nearest part weighs 1, so total never falls below 1. At a colorBlend of 0.008, a
            // part 0.008 farther weighs about 0.37, and one some 0.074 farther drops out below.
            const float w = std::exp(-(partDistance[i] - nearestPart) / std::max(s.colorBlend, 1e-4f));
            if (w < 1e-4f) continue;
            c = Color{c.r + parts[i].color.r * w, c.g + parts[i].color.g * w, c.b + parts[i].color.b * w, c.a + parts[i].color.a * w};
            total += w;
        }
        colors[v] = c * (1.0f / total);
        if (s.skinned) weights[v] = WeightsFor(boneDistance, bones, s.weightReach);
    }
    mesh->SetVertices(std::move(surface.vertices));
    mesh->SetNormals(std::move(surface.normals));
    mesh->SetColors(std::move(colors));
    if (s.skinned) {
        std::vector<Mat4> bind;
        // Kept in bone order, since the vertex weights refer to bones by index.
        for (const BodyBone& b : bones) bind.push_back(b.bind.Inverse());
        mesh->SetBindposes(std::move(bind));
        mesh->SetBoneWeights(std::move(weights));
    }
    mesh->SetTriangles(std::move(surface.triangles));
    return mesh;
}

} // namespace engine
