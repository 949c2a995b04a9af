/*
 * Builds closed meshes with positions and normals for a box, sphere, cylinder, torus and teapot.
 * Each public function first checks its arguments through CanMake, then fills a ShapeBuilder with
 * vertices and triangles. It passes the builder to Finish, which creates the mesh, writes 24-byte
 * vertices and the index list, and can also fill an adjacency buffer. ShapeBuilder::Triangle takes
 * a rough outward direction for each face and flips the winding when needed. The teapot is made of
 * two Lathe surfaces and two Tube sweeps in one builder. SmoothNormals then averages its normals
 * before Finish.
 */
#include "platform/gfxkit/mesh/Shapes.h"

#include <cmath>
#include <cstring>
#include <numbers>

namespace Platform::GfxKit
{

using namespace Gfx;

namespace
{

constexpr float TwoPi = 2.0f * std::numbers::pi_v<float>;

Vector3 operator+(Vector3 a, Vector3 b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

Vector3 operator-(Vector3 a, Vector3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

Vector3 operator*(Vector3 a, float s)
{
    return {a.x * s, a.y * s, a.z * s};
}

Vector3 Normalized(Vector3 v)
{
    Vec3Normalize(&v, &v);
    return v;
}

// Vertices and triangles of a shape; each triangle is turned to face the outward direction given.
class ShapeBuilder
{
public:
    // Appends to the two parallel arrays and returns the index of the new vertex, which is the
    // count before the push. positions_ and normals_ always grow together, so one index names the
    // same vertex in both.
    std::uint32_t Add(Vector3 position, Vector3 normal)
    {
        positions_.push_back(position);
        normals_.push_back(normal);
        return static_cast<std::uint32_t>(positions_.size() - 1);
    }

    void Triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c, Vector3 outward)
    {
        // A worked case: with a at the origin, b at (1,0,0) and c at (0,1,0), the cross is
        // (0,0,1). An outward of (0,0,-1) gives a negative dot, so b and c swap, and the stored a,
        // c, b has its cross along -z. A zero dot keeps the order given, as for a degenerate
        // triangle or an outward lying in the triangle's plane.
        const Vector3 cross = Vec3Cross(positions_[b] - positions_[a], positions_[c] - positions_[a]);
        if (Vec3Dot(cross, outward) < 0)
        {
            std::swap(b, c);
        }
        indices_.insert(indices_.end(), {a, b, c});
    }

    // A quad a-b-c-d around its edge, split along a-c.
    void Quad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d, Vector3 outward)
    {
        Triangle(a, b, c, outward);
        Triangle(a, c, d, outward);
    }

    const Vector3& Position(std::uint32_t v) const { return positions_[v]; }

    // Normals as the average of the faces around each vertex (for shapes without analytic normals).
    void SmoothNormals()
    {
        // Starts every normal at zero and adds each triangle's unnormalised cross product to its
        // three corners, so larger faces weigh more. The sums are normalised at the end. Normals
        // given to Add are replaced, so this must run after all triangles exist.
        normals_.assign(positions_.size(), Vector3{});
        for (std::size_t i = 0; i < indices_.size(); i += 3)
        {
            const Vector3 n = Vec3Cross(positions_[indices_[i + 1]] - positions_[indices_[i]],
                                        positions_[indices_[i + 2]] - positions_[indices_[i]]);
            for (int k = 0; k < 3; ++k)
            {
                normals_[indices_[i + k]] = normals_[indices_[i + k]] + n;
            }
        }
        for (Vector3& n : normals_)
        {
            n = Normalized(n);
        }
    }

    Result Finish(Device* device, Mesh** mesh, ByteBuffer** adjacency) const
    {
        // Clearing the adjacency output first means the caller sees null there if mesh creation
        // fails.
        if (adjacency != nullptr)
        {
            *adjacency = nullptr;
        }
        Mesh* made = nullptr;
        Result result = CreateMeshFVF(static_cast<std::uint32_t>(indices_.size() / 3),
                                      static_cast<std::uint32_t>(positions_.size()), MeshOption::Managed,
                                      Fvf::Xyz | Fvf::Normal, device, &made);
        if (Failed(result))
        {
            return result;
        }
        // Each vertex is 24 bytes to match Xyz | Normal: three position floats at offset 0 and
        // three normal floats at offset 12. Vertex v therefore starts at v * 24.
        std::vector<std::uint8_t> bytes(positions_.size() * 24);
        for (std::size_t v = 0; v < positions_.size(); ++v)
        {
            std::memcpy(bytes.data() + v * 24, &positions_[v], 12);
            std::memcpy(bytes.data() + v * 24 + 12, &normals_[v], 12);
        }
        made->SetVertexBytes(bytes);
        made->SetIndices(indices_);
        if (adjacency != nullptr)
        {
            // Adjacency holds three 32-bit entries per face, which is indices_.size() * 4 bytes.
            // If the buffer cannot be made, the new mesh is released and *mesh is not written.
            result = CreateBuffer(static_cast<std::uint32_t>(indices_.size() * 4), adjacency);
            if (Failed(result))
            {
                made->Release();
                return result;
            }
            made->GenerateAdjacency(0.0f, static_cast<std::uint32_t*>((*adjacency)->GetBufferPointer()));
        }
        *mesh = made;
        return Ok;
    }

private:
    std::vector<Vector3> positions_;
    std::vector<Vector3> normals_;
    std::vector<std::uint32_t> indices_;
};

// Nulls both outputs before any check, so every early InvalidCall leaves them null. Adjacency is
// optional, but a device and a mesh output are required.
bool CanMake(Device* device, Mesh** mesh, ByteBuffer** adjacency)
{
    if (mesh != nullptr)
    {
        *mesh = nullptr;
    }
    if (adjacency != nullptr)
    {
        *adjacency = nullptr;
    }
    return device != nullptr && mesh != nullptr;
}

// A closed surface turned around the y axis from a profile of (radius, height) points that starts and
// ends on the axis.
void Lathe(ShapeBuilder& shape, const std::vector<std::pair<float, float>>& profile, std::uint32_t segments)
{
    // point(i, s) places profile point i at s/segments of a full turn around y. With 24 segments,
    // s = 6 is a quarter turn: cos is 0 and sin is 1, so the point lands on +z at distance equal
    // to the profile radius.
    const auto point = [&](std::size_t i, std::uint32_t s) {
        const float angle = TwoPi * static_cast<float>(s % segments) / static_cast<float>(segments);
        return Vector3{profile[i].first * std::cos(angle), profile[i].second,
                       profile[i].first * std::sin(angle)};
    };
    // The profile's first point lies on the axis, so one vertex stands for the whole bottom ring.
    // previous starts as segments copies of that vertex.
    const std::uint32_t bottom = shape.Add(point(0, 0), {});
    std::vector<std::uint32_t> previous(segments, bottom);
    for (std::size_t i = 1; i < profile.size(); ++i)
    {
        // The last profile point is the other pole; its ring is one shared vertex repeated
        // segments times, and top is read only when pole is true.
        const bool pole = i + 1 == profile.size();
        std::vector<std::uint32_t> ring(segments);
        const std::uint32_t top = pole ? shape.Add(point(i, 0), {}) : 0;
        for (std::uint32_t s = 0; s < segments; ++s)
        {
            ring[s] = pole ? top : shape.Add(point(i, s), {});
        }
        // In the (radius, height) plane the outward side of the step from point i-1 to i is (dy,
        // -dr). It is turned to the middle of each strip at angle s + 0.5. For the teapot's foot
        // from (0, -0.55) to (0.45, -0.55), dr is 0.45 and dy is 0, which gives (0, -0.45, 0),
        // straight down.
        const float dr = profile[i].first - profile[i - 1].first;
        const float dy = profile[i].second - profile[i - 1].second;
        for (std::uint32_t s = 0; s < segments; ++s)
        {
            const std::uint32_t next = (s + 1) % segments;
            const float angle = TwoPi * (static_cast<float>(s) + 0.5f) / static_cast<float>(segments);
            const Vector3 outward{dy * std::cos(angle), -dr, dy * std::sin(angle)};
            // The first strip fans out from the bottom pole, and the last fans into the top pole.
            // Strips in between are quads joining the previous ring to this one, and the wrap next
            // = 0 closes each strip at the seam.
            if (i == 1)
            {
                shape.Triangle(bottom, ring[s], ring[next], outward);
            }
            else if (pole)
            {
                shape.Triangle(previous[s], previous[next], top, outward);
            }
            else
            {
                shape.Quad(previous[s], previous[next], ring[next], ring[s], outward);
            }
        }
        // This ring becomes previous for the next strip, so neighbouring strips share vertices and
        // SmoothNormals averages across them.
        previous = std::move(ring);
    }
}

// A tube of that radius swept along a path, closed by a flat cap at each end.
void Tube(ShapeBuilder& shape, const std::vector<Vector3>& path, float radius, std::uint32_t sides)
{
    // Each path point gets its own ring of sides vertices; rings[k] holds their indices.
    std::vector<std::vector<std::uint32_t>> rings;
    Vector3 side{0, 0, 1};
    for (std::size_t k = 0; k < path.size(); ++k)
    {
        // The tangent is a central difference between neighbouring points and is one-sided at the
        // ends. At k = 0 it is path[1] - path[0]; at the last point it is path[last] - path[last -
        // 1].
        const Vector3 tangent = Normalized(path[std::min(k + 1, path.size() - 1)] - path[k > 0 ? k - 1 : 0]);
        // Keep the ring's frame turning smoothly: the side vector is made perpendicular to the tangent.
        side = Normalized(side - tangent * Vec3Dot(side, tangent));
        // up completes a frame with tangent and side, so each ring lies in the plane normal to the
        // tangent. For the teapot's paths, which lie in z = 0, the tangent has no z part, so side
        // stays (0, 0, 1).
        const Vector3 up = Vec3Cross(tangent, side);
        std::vector<std::uint32_t> ring(sides);
        for (std::uint32_t s = 0; s < sides; ++s)
        {
            const float angle = TwoPi * static_cast<float>(s) / static_cast<float>(sides);
            ring[s] = shape.Add(path[k] + (side * std::cos(angle) + up * std::sin(angle)) * radius, {});
        }
        rings.push_back(std::move(ring));
    }
    for (std::size_t k = 1; k < rings.size(); ++k)
    {
        for (std::uint32_t s = 0; s < sides; ++s)
        {
            const std::uint32_t next = (s + 1) % sides;
            // Each quad's outward runs from its segment's midpoint on the path to one of its
            // ring-k vertices, away from the tube's axis.
            const Vector3 middle = (path[k] + path[k - 1]) * 0.5f;
            const Vector3 outward = shape.Position(rings[k][s]) - middle;
            shape.Quad(rings[k - 1][s], rings[k - 1][next], rings[k][next], rings[k][s], outward);
        }
    }
    for (const bool start : {true, false})
    {
        // Each cap uses the first or last ring. Its outward points along the end segment, away
        // from the tube. A new vertex at the path point fans out to that ring.
        const std::size_t k = start ? 0 : path.size() - 1;
        const Vector3 outward = start ? path[0] - path[1] : path[path.size() - 1] - path[path.size() - 2];
        const std::uint32_t centre = shape.Add(path[k], {});
        for (std::uint32_t s = 0; s < sides; ++s)
        {
            shape.Triangle(centre, rings[k][s], rings[k][(s + 1) % sides], outward);
        }
    }
}

} // namespace

Result CreateBox(Device* device, float width, float height, float depth, Mesh** mesh, ByteBuffer** adjacency)
{
    // !(x >= 0) rejects NaN as well as negative sizes. Zero sizes are allowed and give a flat box.
    if (!CanMake(device, mesh, adjacency) || !(width >= 0) || !(height >= 0) || !(depth >= 0))
    {
        return InvalidCall;
    }
    const Vector3 half{width / 2, height / 2, depth / 2};
    ShapeBuilder shape;
    // Each face: its normal axis and sign, and two axes spanning it.
    for (int axis = 0; axis < 3; ++axis)
    {
        for (const float sign : {-1.0f, 1.0f})
        {
            Vector3 normal{};
            (&normal.x)[axis] = sign;
            // u and v are the other two axes in cyclic order. Axis 0 (x) gives u = y and v = z;
            // axis 2 (z) gives u = x and v = y.
            const int u = (axis + 1) % 3;
            const int v = (axis + 2) % 3;
            std::uint32_t corners[4];
            // us and vs walk the four corners around the face's edge, (-,-), (+,-), (+,+), (-,+),
            // as Quad needs. Quad's outward test fixes the winding for either sign.
            const float us[4] = {-1, 1, 1, -1};
            const float vs[4] = {-1, -1, 1, 1};
            for (int c = 0; c < 4; ++c)
            {
                Vector3 p{};
                (&p.x)[axis] = sign * (&half.x)[axis];
                (&p.x)[u] = us[c] * (&half.x)[u];
                (&p.x)[v] = vs[c] * (&half.x)[v];
                // Each face adds its own four vertices with the face normal, so corners are not
                // shared and normals stay flat. Six faces times four gives 24 vertices and 12
                // triangles.
                corners[c] = shape.Add(p, normal);
            }
            shape.Quad(corners[0], corners[1], corners[2], corners[3], normal);
        }
    }
    return shape.Finish(device, mesh, adjacency);
}

Result CreateSphere(Device* device, float radius, std::uint32_t slices, std::uint32_t stacks, Mesh** mesh,
                    ByteBuffer** adjacency)
{
    if (!CanMake(device, mesh, adjacency) || !(radius >= 0) || slices < 3 || stacks < 2)
    {
        return InvalidCall;
    }
    ShapeBuilder shape;
    // direction gives a unit vector whose polar angle is measured from +z. Stack 0 is the top pole
    // and stack == stacks the bottom pole. With stacks = 4, stack 2 has polar angle pi/2 and lies
    // on the equator.
    const auto direction = [&](std::uint32_t stack, std::uint32_t slice) {
        const float polar =
            std::numbers::pi_v<float> * static_cast<float>(stack) / static_cast<float>(stacks);
        const float around = TwoPi * static_cast<float>(slice % slices) / static_cast<float>(slices);
        return Vector3{std::sin(polar) * std::cos(around), std::sin(polar) * std::sin(around),
                       std::cos(polar)};
    };
    // Each pole is a single vertex. previous starts as slices copies of the top one, so the first
    // band fans out from it.
    const std::uint32_t top = shape.Add({0, 0, radius}, {0, 0, 1});
    std::vector<std::uint32_t> previous(slices, top);
    for (std::uint32_t stack = 1; stack <= stacks; ++stack)
    {
        std::vector<std::uint32_t> ring(slices);
        const bool pole = stack == stacks;
        const std::uint32_t bottom = pole ? shape.Add({0, 0, -radius}, {0, 0, -1}) : 0;
        for (std::uint32_t slice = 0; slice < slices; ++slice)
        {
            const Vector3 d = direction(stack, slice);
            // Positions are direction * radius and normals are the unit direction itself, so the
            // normals are exact rather than averaged.
            ring[slice] = pole ? bottom : shape.Add(d * radius, d);
        }
        for (std::uint32_t slice = 0; slice < slices; ++slice)
        {
            const std::uint32_t next = (slice + 1) % slices;
            // The average of the four corners serves as outward, since for a sphere about the
            // origin it points away from the centre. In the pole bands two of those four are the
            // same pole vertex.
            const Vector3 centre = (shape.Position(previous[slice]) + shape.Position(previous[next]) +
                                    shape.Position(ring[slice]) + shape.Position(ring[next])) *
                                   0.25f;
            if (stack == 1)
            {
                shape.Triangle(top, ring[slice], ring[next], centre);
            }
            else if (pole)
            {
                shape.Triangle(previous[slice], previous[next], bottom, centre);
            }
            else
            {
                shape.Quad(previous[slice], previous[next], ring[next], ring[slice], centre);
            }
        }
        previous = std::move(ring);
    }
    return shape.Finish(device, mesh, adjacency);
}

Result CreateCylinder(Device* device, float radius1, float radius2, float length, std::uint32_t slices,
                      std::uint32_t stacks, Mesh** mesh, ByteBuffer** adjacency)
{
    if (!CanMake(device, mesh, adjacency) || !(radius1 >= 0) || !(radius2 >= 0) || !(length >= 0) ||
        slices < 3 || stacks < 1)
    {
        return InvalidCall;
    }
    ShapeBuilder shape;
    const auto around = [&](std::uint32_t slice) {
        const float angle = TwoPi * static_cast<float>(slice % slices) / static_cast<float>(slices);
        return Vector3{std::cos(angle), std::sin(angle), 0};
    };
    // slope is how much the radius shrinks per unit of z, and the side normal (cos, sin, slope)
    // tilts toward the narrow end. With radius1 = 1, radius2 = 0 and length 2, slope is 0.5, so
    // the cone's side normals lean toward +z. A length of 0 uses slope 0 instead of dividing by
    // zero.
    const float slope = length > 0 ? (radius1 - radius2) / length : 0.0f;
    std::vector<std::vector<std::uint32_t>> rings(stacks + 1, std::vector<std::uint32_t>(slices));
    for (std::uint32_t stack = 0; stack <= stacks; ++stack)
    {
        // t runs from 0 to 1 over the stacks. It blends the radius linearly from radius1 at z =
        // -length/2 to radius2 at z = +length/2.
        const float t = static_cast<float>(stack) / static_cast<float>(stacks);
        const float radius = radius1 + (radius2 - radius1) * t;
        const float z = -length / 2 + length * t;
        for (std::uint32_t slice = 0; slice < slices; ++slice)
        {
            const Vector3 d = around(slice);
            rings[stack][slice] = shape.Add({d.x * radius, d.y * radius, z}, Normalized({d.x, d.y, slope}));
        }
    }
    for (std::uint32_t stack = 0; stack < stacks; ++stack)
    {
        for (std::uint32_t slice = 0; slice < slices; ++slice)
        {
            const std::uint32_t next = (slice + 1) % slices;
            // middle is the sum of two unit directions, about twice the mid-direction, so slope is
            // doubled to keep the same tilt.
            const Vector3 middle = around(slice) + around(next);
            shape.Quad(rings[stack][slice], rings[stack][next], rings[stack + 1][next],
                       rings[stack + 1][slice], {middle.x, middle.y, slope * 2});
        }
    }
    for (const bool bottom : {true, false})
    {
        const float z = bottom ? -length / 2 : length / 2;
        const float radius = bottom ? radius1 : radius2;
        const Vector3 normal{0, 0, bottom ? -1.0f : 1.0f};
        // Each cap adds its own centre and rim vertices with the axial normal, separate from the
        // side rings, so the edge between side and cap stays sharp.
        const std::uint32_t centre = shape.Add({0, 0, z}, normal);
        std::vector<std::uint32_t> rim(slices);
        for (std::uint32_t slice = 0; slice < slices; ++slice)
        {
            const Vector3 d = around(slice);
            rim[slice] = shape.Add({d.x * radius, d.y * radius, z}, normal);
        }
        for (std::uint32_t slice = 0; slice < slices; ++slice)
        {
            shape.Triangle(centre, rim[slice], rim[(slice + 1) % slices], normal);
        }
    }
    return shape.Finish(device, mesh, adjacency);
}

Result CreateTorus(Device* device, float innerRadius, float outerRadius, std::uint32_t sides,
                   std::uint32_t rings, Mesh** mesh, ByteBuffer** adjacency)
{
    if (!CanMake(device, mesh, adjacency) || !(innerRadius >= 0) || !(outerRadius >= 0) || sides < 3 ||
        rings < 3)
    {
        return InvalidCall;
    }
    ShapeBuilder shape;
    std::vector<std::vector<std::uint32_t>> grid(rings, std::vector<std::uint32_t>(sides));
    for (std::uint32_t ring = 0; ring < rings; ++ring)
    {
        const float theta = TwoPi * static_cast<float>(ring) / static_cast<float>(rings);
        const Vector3 centre{outerRadius * std::cos(theta), outerRadius * std::sin(theta), 0};
        for (std::uint32_t side = 0; side < sides; ++side)
        {
            const float phi = TwoPi * static_cast<float>(side) / static_cast<float>(sides);
            // normal is the unit direction from the tube's centre circle, and the position is
            // centre + normal * innerRadius. At theta = 0 and phi = 0 the normal is (1, 0, 0), and
            // the vertex sits at x = outerRadius + innerRadius.
            const Vector3 normal{std::cos(phi) * std::cos(theta), std::cos(phi) * std::sin(theta),
                                 std::sin(phi)};
            grid[ring][side] = shape.Add(centre + normal * innerRadius, normal);
        }
    }
    for (std::uint32_t ring = 0; ring < rings; ++ring)
    {
        // Both indices wrap, so the last ring joins ring 0 and the last side joins side 0. No seam
        // vertices are duplicated.
        const std::uint32_t nextRing = (ring + 1) % rings;
        // centre is the point on the centre circle halfway between the two rings. The quad's
        // diagonal midpoint minus that point therefore points out of the tube.
        const float theta = TwoPi * (static_cast<float>(ring) + 0.5f) / static_cast<float>(rings);
        const Vector3 centre{outerRadius * std::cos(theta), outerRadius * std::sin(theta), 0};
        for (std::uint32_t side = 0; side < sides; ++side)
        {
            const std::uint32_t nextSide = (side + 1) % sides;
            const Vector3 middle =
                (shape.Position(grid[ring][side]) + shape.Position(grid[nextRing][nextSide])) * 0.5f;
            shape.Quad(grid[ring][side], grid[ring][nextSide], grid[nextRing][nextSide], grid[nextRing][side],
                       middle - centre);
        }
    }
    return shape.Finish(device, mesh, adjacency);
}

Result CreateTeapot(Device* device, Mesh** mesh, ByteBuffer** adjacency)
{
    if (!CanMake(device, mesh, adjacency))
    {
        return InvalidCall;
    }
    ShapeBuilder shape;
    // The body, from the middle of its foot to the rim's middle, and the lid with its knob.
    Lathe(shape,
          {{0.0f, -0.55f},
           {0.45f, -0.55f},
           {0.52f, -0.5f},
           {0.66f, -0.3f},
           {0.72f, -0.05f},
           {0.68f, 0.2f},
           {0.56f, 0.38f},
           {0.48f, 0.42f},
           {0.0f, 0.42f}},
          24);
    // The lid starts at height 0.38, below the body's rim at 0.42, so the two overlap rather than
    // share vertices.
    Lathe(shape,
          {{0.0f, 0.38f},
           {0.5f, 0.38f},
           {0.5f, 0.44f},
           {0.36f, 0.52f},
           {0.08f, 0.56f},
           {0.1f, 0.62f},
           {0.06f, 0.68f},
           {0.0f, 0.69f}},
          24);
    // The spout rises from the body's +x side with radius 0.08 and 12 sides. The handle curls on
    // the -x side with radius 0.05 and 10 sides. Both paths lie in the z = 0 plane.
    Tube(shape,
         {{0.55f, -0.2f, 0}, {0.75f, -0.1f, 0}, {0.88f, 0.08f, 0}, {0.98f, 0.28f, 0}, {1.08f, 0.38f, 0}},
         0.08f, 12);
    Tube(shape,
         {{-0.6f, 0.25f, 0},
          {-0.8f, 0.27f, 0},
          {-0.94f, 0.18f, 0},
          {-0.96f, 0.0f, 0},
          {-0.88f, -0.16f, 0},
          {-0.66f, -0.28f, 0}},
         0.05f, 10);
    // Every part was added with zero normals, so normals are averaged here before Finish. The
    // parts share no vertices, so each part's normals come only from its own faces.
    shape.SmoothNormals();
    return shape.Finish(device, mesh, adjacency);
}

} // namespace Platform::GfxKit
