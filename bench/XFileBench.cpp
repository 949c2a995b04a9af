// How fast the X-file reader turns a large text file into a description, and how much heap one read
// takes relative to the file's size (counted by the operator new and delete of HeapCounter.cpp).
//
// The file is written by the project's writer: a skinned mesh of 50,000 triangles with normals and
// texture coordinates, 30 bones and one animation set of 100 keys per bone, about 5 MB.

#include "bench/HeapCounter.h"
#include "bench/SkinnedChain.h"
#include "platform/gfxkit/xfile/XFileReader.h"
#include "platform/gfxkit/xfile/XFileWriter.h"
#include "platform/os/DebugOutput.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

using namespace Platform::GfxKit;

namespace
{

// A grid of 250 × 100 quads: 251 × 101 = 25,351 vertices and 250 × 100 × 2 = 50,000 triangles.
constexpr int Columns = 250;
constexpr int Rows = 100;
constexpr int Bones = 30;
constexpr int KeysPerBone = 100;

XFileModel SkinnedModel()
{
    XFileModel model;
    XMesh mesh;
    mesh.name = "Body";
    for (int y = 0; y <= Rows; ++y)
    {
        for (int x = 0; x <= Columns; ++x)
        {
            // u runs from 0 to 1 across the columns, and v from 0 to 1 down the rows.
            const float u = static_cast<float>(x) / Columns;
            const float v = static_cast<float>(y) / Rows;
            const float height = 0.3f * std::sin(u * 17.0f) * std::cos(v * 11.0f);
            mesh.positions.push_back({u * 7.3f - 3.1f, height, v * 2.9f - 1.7f});
            const float length = std::sqrt(1.0f + height * height);
            mesh.texCoords.push_back({u, 1.0f - v});
            // The optional normals are made on the first vertex, so all vertices share one normal
            // list.
            if (!mesh.normals)
            {
                mesh.normals.emplace();
            }
            mesh.normals->normals.push_back({-height / length, 1.0f / length, 0.1f * height});
        }
    }
    // Row-major numbering over 251 vertices a row; for example (0, 1) is vertex 251.
    const auto vertex = [](int x, int y) { return static_cast<std::uint32_t>(y * (Columns + 1) + x); };
    for (int y = 0; y < Rows; ++y)
    {
        for (int x = 0; x < Columns; ++x)
        {
            // Two triangles per quad, both using the diagonal from (x, y) to (x + 1, y + 1).
            for (std::uint32_t index : {vertex(x, y), vertex(x, y + 1), vertex(x + 1, y + 1), vertex(x, y),
                                        vertex(x + 1, y + 1), vertex(x + 1, y)})
            {
                mesh.faces.indices.push_back(index);
            }
            // One face size of 3 for each of the quad's two triangles.
            mesh.faces.faceSizes.insert(mesh.faces.faceSizes.end(), 2, 3);
        }
    }
    // The normals reuse the position faces, one normal per vertex.
    mesh.normals->faces = mesh.faces;

    // Each column of vertices hangs on the two bones nearest to it.
    XFrame root{"Root", XIdentity, {}, {0}};
    // parent moves down the chain, so Bone0 hangs under Root, Bone1 under Bone0, and so on.
    XFrame* parent = &root;
    std::vector<float> along;
    for (std::uint32_t i = 0; i < mesh.positions.size(); ++i)
    {
        // Column index mapped onto the bone range 0 to 29; for example column 125 gives 125 / 250
        // × 29 = 14.5, between Bone14 and Bone15.
        along.push_back(static_cast<float>(i % (Columns + 1)) / Columns * (Bones - 1));
    }
    std::vector<XSkinWeights> weights = BenchSupport::ChainSkinWeights(along, Bones, 0.25f);
    mesh.skinHeader = XSkinHeader{2, 6, Bones};
    mesh.skinWeights = std::move(weights);
    model.meshes.push_back(std::move(mesh));

    XAnimationSet set{"Wave", {}};
    for (int bone = 0; bone < Bones; ++bone)
    {
        XFrame frame{"Bone" + std::to_string(bone), XIdentity, {}, {}};
        frame.transform[12] = 0.25f;
        parent->children.push_back(frame);
        // Only the newest child is pointed at, and its own children are the ones grown next, so no
        // older pointer is used after a push.
        parent = &parent->children.back();

        XAnimation animation{"", "Bone" + std::to_string(bone), {}, false, 1, 1};
        XAnimationKeys keys{XKeyType::Rotation, {}, {}};
        for (int k = 0; k < KeysPerBone; ++k)
        {
            // The angle grows with both key and bone; Bone29 at key 99 reaches 0.01 × 99 × 30 =
            // 29.7.
            const float angle = 0.01f * static_cast<float>(k * (bone + 1));
            // Keys are 160 time units apart, from 0 to 15,840.
            keys.times.push_back(static_cast<std::uint32_t>(k * 160));
            keys.values.insert(keys.values.end(), {std::cos(angle), 0.0f, std::sin(angle), 0.0f});
        }
        animation.keys.push_back(std::move(keys));
        set.animations.push_back(std::move(animation));
    }
    // The root is added only after the whole chain has been built inside it.
    model.frames.push_back(std::move(root));
    model.animationSets.push_back(std::move(set));
    return model;
}

void ReadSkinnedModel(benchmark::State& state)
{
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("quarrow-xfile-bench-" + std::to_string(::getpid()) + ".x"))
                                 .string();
    // The model is written once before timing; a failed write skips the benchmark.
    if (WriteXFile(path, SkinnedModel()) != Platform::Gfx::Ok)
    {
        state.SkipWithError("the model could not be written");
        return;
    }
    const auto fileBytes = static_cast<std::int64_t>(std::filesystem::file_size(path));
    std::int64_t peakHeap = 0;
    for (auto _ : state)
    {
        // The peak is reset, so Peak() − before is the most extra heap held during one read, the
        // model's own storage included, even though the model is freed before the peak is read.
        const std::int64_t before = BenchHeap::InUse();
        BenchHeap::ResetPeak();
        {
            XFileModel model;
            if (ReadXFile(path, model) != Platform::Gfx::Ok)
            {
                state.SkipWithError("the model was refused");
                // Leaving the loop still reaches the removal of the file below.
                break;
            }
            benchmark::DoNotOptimize(model.meshes.data());
        }
        // The largest per-read peak over all iterations is kept.
        peakHeap = std::max(peakHeap, BenchHeap::Peak() - before);
    }
    std::filesystem::remove(path);
    state.SetBytesProcessed(state.iterations() * fileBytes);
    state.counters["file_bytes"] = static_cast<double>(fileBytes);
    state.counters["peak_heap_bytes"] = static_cast<double>(peakHeap);
    // For example, a 20 MB peak on a 5 MB file gives 4.
    state.counters["peak_heap/file"] = static_cast<double>(peakHeap) / static_cast<double>(fileBytes);
}

BENCHMARK(ReadSkinnedModel)->Unit(benchmark::kMillisecond);

} // namespace
