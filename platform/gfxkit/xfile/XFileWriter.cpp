/*
 * Turns an XFileModel into the text form of an X file and, through WriteXFile, into a file on
 * disk. A Writer walks the model once, appending to one string: first the header and tick rate,
 * then the top-level meshes, then the frame tree, then the animation sets. Before writing anything
 * it counts how many places hold each mesh, so that a shared mesh is written in full once and
 * named after that. Every check goes through Require, which throws Unwritable; WriteXFileText
 * catches it and returns InvalidCall, so a model that fails a check never yields partial text.
 */
#include "platform/gfxkit/xfile/XFileWriter.h"

#include "platform/gfxkit/xfile/XFileReader.h"

#include "platform/os/FileReplace.h"

#include <cmath>
#include <cstdio>
#include <unordered_map>

namespace Platform::GfxKit
{

namespace
{

// A description the writer cannot carry.
struct Unwritable
{
};

// Besides the character test, rejects the empty name, the keyword "template", and names beginning
// with "#" or "//", which the text form reads as the start of a comment.
bool IsValidName(const std::string& name)
{
    if (name.empty() || name == "template" || name[0] == '#' || name.rfind("//", 0) == 0)
    {
        return false;
    }
    for (char c : name)
    {
        if (!IsXFileNameChar(c))
        {
            return false;
        }
    }
    return true;
}

// Throwing unwinds the whole Write at once, so no write method needs to return or check an error
// of its own.
void Require(bool condition)
{
    if (!condition)
    {
        throw Unwritable();
    }
}

// Holds a reference to the model, so the model must outlive the Writer; each Writer serves a
// single Write call.
class Writer
{
public:
    explicit Writer(const XFileModel& model) : m_Model(model) {}

    std::string Write()
    {
        // The mesh definition order must cover every mesh exactly once in count, or the model is
        // rejected before any text is built.
        const std::vector<std::uint32_t> order = XMeshDefinitionOrder(m_Model);
        Require(order.size() == m_Model.meshes.size());
        // Uses are counted over frames and top-level meshes before anything is written, so
        // WriteMesh already knows, when it reaches a mesh, whether it will be named again later.
        CountMeshUses(m_Model.frames);
        for (std::uint32_t mesh : m_Model.rootMeshes)
        {
            ++m_Uses[mesh];
        }
        // One flag per mesh, set as it is written: the first place that holds a mesh defines it,
        // and every later place references it by name.
        m_Defined.assign(m_Model.meshes.size(), false);

        m_Text = "xof 0303txt 0032\n";
        Open("AnimTicksPerSecond", "");
        Line(std::to_string(m_Model.ticksPerSecond) + ";");
        Close();
        // Top-level meshes come before the frames, so frames that hold the same mesh write only a
        // reference; a mesh listed twice here is rejected rather than defined twice.
        for (std::uint32_t mesh : m_Model.rootMeshes)
        {
            Require(!m_Defined[mesh]);
            WriteMesh(mesh);
        }
        for (const XFrame& frame : m_Model.frames)
        {
            WriteFrame(frame);
        }
        for (const XAnimationSet& set : m_Model.animationSets)
        {
            WriteAnimationSet(set);
        }
        return std::move(m_Text);
    }

private:
    // This bounds check is what lets WriteFrame index m_Defined and m_Uses by a frame's mesh
    // indices without checking again.
    void CountMeshUses(const std::vector<XFrame>& frames)
    {
        for (const XFrame& frame : frames)
        {
            for (std::uint32_t mesh : frame.meshes)
            {
                Require(mesh < m_Model.meshes.size());
                ++m_Uses[mesh];
            }
            CountMeshUses(frame.children);
        }
    }

    // ---- layout ----

    void Line(const std::string& text)
    {
        // Two spaces per nesting level, e.g. a Mesh inside a Frame is indented by 2 and its
        // MeshNormals by 4.
        m_Text.append(std::size_t(m_Indent) * 2, ' ');
        m_Text += text;
        m_Text += '\n';
    }

    // Each Open must be paired with one Close. A top-level object is preceded by a blank line, and
    // an empty name writes "Type {" with no name.
    void Open(const char* type, const std::string& name)
    {
        Require(name.empty() || IsValidName(name));
        if (m_Indent == 0)
        {
            m_Text += '\n';
        }
        Line(name.empty() ? std::string(type) + " {" : std::string(type) + " " + name + " {");
        ++m_Indent;
    }

    void Close()
    {
        // The indent drops before the brace is written, so "}" lines up with its opening line.
        --m_Indent;
        Line("}");
    }

    // Nine significant digits are enough for any float to read back bit for bit, e.g. 0.1f becomes
    // "0.100000001". NaN and infinities are rejected because the reader could not parse them back.
    static std::string Number(float value)
    {
        Require(std::isfinite(value));
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(value));
        return buffer;
    }

    static std::string Quoted(const std::string& text)
    {
        // Strings are written without escaping, so a double quote inside would end the string
        // early; such text is rejected. The ";" that ends the field is appended here.
        Require(text.find('"') == std::string::npos);
        return "\"" + text + "\";";
    }

    template <std::size_t N> static std::string Numbers(const std::array<float, N>& values)
    {
        // Each value is followed by its own ";", e.g. {1, 2, 3} gives "1;2;3;". A caller adds one
        // more ";" to close the whole record.
        std::string text;
        for (float value : values)
        {
            text += Number(value) + ";";
        }
        return text;
    }

    // Writes a count and then one line per item, items separated by "," and the last closed by ";".
    template <typename Items, typename Format> void List(const Items& items, Format format)
    {
        Line(std::to_string(items.size()) + ";");
        for (std::size_t i = 0; i < items.size(); ++i)
        {
            Line(format(items[i]) + (i + 1 < items.size() ? "," : ";"));
        }
    }

    void Faces(const XFaceList& faces, std::size_t limit)
    {
        // Walks faceSizes and takes that many entries from the flat index list for each face. For
        // example, sizes {3, 4} over seven indices give "2;", then "3;0,1,2;,", then "4;...;;".
        // Every index must be below limit (the vertex or normal count), and every index must be
        // used up.
        Line(std::to_string(faces.FaceCount()) + ";");
        std::size_t next = 0;
        for (std::size_t f = 0; f < faces.FaceCount(); ++f)
        {
            const std::uint32_t corners = faces.faceSizes[f];
            Require(corners >= 3 && next + corners <= faces.indices.size());
            std::string text = std::to_string(corners) + ";";
            for (std::uint32_t k = 0; k < corners; ++k)
            {
                const std::uint32_t index = faces.indices[next++];
                Require(index < limit);
                text += (k > 0 ? "," : "") + std::to_string(index);
            }
            Line(text + (f + 1 < faces.FaceCount() ? ";," : ";;"));
        }
        Require(next == faces.indices.size());
    }

    // ---- objects ----

    void WriteFrame(const XFrame& frame)
    {
        // The 16 matrix values are written in model order, separated by commas and ended with
        // ";;". The frame's meshes follow, then its child frames, which are nested inside before
        // the closing brace.
        Open("Frame", frame.name);
        Open("FrameTransformMatrix", "");
        std::string matrix;
        for (std::size_t i = 0; i < 16; ++i)
        {
            matrix += Number(frame.transform[i]) + (i < 15 ? "," : ";;");
        }
        Line(matrix);
        Close();
        for (std::uint32_t mesh : frame.meshes)
        {
            if (m_Defined[mesh])
            {
                Line("{ " + ReferenceName(mesh) + " }");
            }
            else
            {
                WriteMesh(mesh);
            }
        }
        for (const XFrame& child : frame.children)
        {
            WriteFrame(child);
        }
        Close();
    }

    // A mesh named in several places is defined once and referenced after: its name must find it.
    std::string ReferenceName(std::uint32_t mesh)
    {
        // The scan over all meshes makes this quadratic in the mesh count when many meshes are
        // shared. A missing, invalid or duplicate name throws, because a reference to it could not
        // resolve to a single mesh.
        const std::string& name = m_Model.meshes[mesh].name;
        Require(IsValidName(name));
        for (std::size_t other = 0; other < m_Model.meshes.size(); ++other)
        {
            Require(other == mesh || m_Model.meshes[other].name != name);
        }
        return name;
    }

    void WriteMesh(std::uint32_t index)
    {
        const XMesh& mesh = m_Model.meshes[index];
        // A mesh held in more than one place is checked here, before its definition is written, so
        // that every later "{ name }" reference is sure to resolve.
        if (m_Uses[index] > 1)
        {
            ReferenceName(index);
        }
        // The flag is set before the body is written, and WriteFrame relies on it to choose
        // between defining the mesh and referencing it.
        m_Defined[index] = true;
        const std::size_t vertexCount = mesh.positions.size();
        Open("Mesh", mesh.name);
        List(mesh.positions, [](const XFloat3& p) { return Numbers(p) + ""; });
        Faces(mesh.faces, vertexCount);
        if (mesh.normals)
        {
            const XMeshNormals& normals = *mesh.normals;
            // Normal faces must have the same corner counts as the mesh faces, face by face,
            // though they index into the normal list and not the vertex list.
            Require(normals.faces.faceSizes == mesh.faces.faceSizes);
            Open("MeshNormals", "");
            List(normals.normals, [](const XFloat3& n) { return Numbers(n); });
            Faces(normals.faces, normals.normals.size());
            Close();
        }
        if (!mesh.texCoords.empty())
        {
            Require(mesh.texCoords.size() == vertexCount);
            Open("MeshTextureCoords", "");
            List(mesh.texCoords, [](const XFloat2& t) { return Numbers(t); });
            Close();
        }
        if (!mesh.vertexColors.empty())
        {
            Require(mesh.vertexColors.size() == vertexCount);
            Open("MeshVertexColors", "");
            Line(std::to_string(vertexCount) + ";");
            // Each colour line starts with its vertex index, e.g. "0;" followed by the colour's
            // values, and ends with ";," or with ";;" for the last.
            for (std::size_t i = 0; i < vertexCount; ++i)
            {
                Line(std::to_string(i) + ";" + Numbers(mesh.vertexColors[i]) +
                     (i + 1 < vertexCount ? ";," : ";;"));
            }
            Close();
        }
        if (!mesh.materials.empty())
        {
            WriteMaterialList(mesh);
        }
        else
        {
            // Per-face material indices are meaningless without materials, so the model is
            // rejected instead of dropping them.
            Require(mesh.faceMaterials.empty());
        }
        if (mesh.declData)
        {
            WriteDeclData(*mesh.declData, vertexCount);
        }
        if (mesh.skinHeader)
        {
            Open("XSkinMeshHeader", "");
            Line(std::to_string(mesh.skinHeader->maxWeightsPerVertex) + ";");
            Line(std::to_string(mesh.skinHeader->maxWeightsPerFace) + ";");
            Line(std::to_string(mesh.skinHeader->boneCount) + ";");
            Close();
        }
        for (const XSkinWeights& skin : mesh.skinWeights)
        {
            WriteSkinWeights(skin, vertexCount);
        }
        Close();
    }

    void WriteMaterialList(const XMesh& mesh)
    {
        // Exactly one material index per face, each below the material count.
        Require(mesh.faceMaterials.size() == mesh.faces.FaceCount());
        Open("MeshMaterialList", "");
        Line(std::to_string(mesh.materials.size()) + ";");
        Line(std::to_string(mesh.faceMaterials.size()) + ";");
        for (std::size_t f = 0; f < mesh.faceMaterials.size(); ++f)
        {
            Require(mesh.faceMaterials[f] < mesh.materials.size());
            Line(std::to_string(mesh.faceMaterials[f]) + (f + 1 < mesh.faceMaterials.size() ? "," : ";"));
        }
        for (const XMaterial& material : mesh.materials)
        {
            WriteMaterial(material);
        }
        Close();
    }

    void WriteMaterial(const XMaterial& material)
    {
        Open("Material", material.name);
        Line(Numbers(material.faceColor) + ";");
        Line(Number(material.power) + ";");
        Line(Numbers(material.specular) + ";");
        Line(Numbers(material.emissive) + ";");
        if (material.textureFile)
        {
            Open("TextureFilename", "");
            Line(Quoted(*material.textureFile));
            Close();
        }
        if (material.effect)
        {
            Open("EffectInstance", "");
            Line(Quoted(material.effect->effectFile));
            for (const XEffectParam& param : material.effect->params)
            {
                WriteEffectParam(param);
            }
            Close();
        }
        Close();
    }

    void WriteEffectParam(const XEffectParam& param)
    {
        // Each case opens its own object, and the single Close after the switch ends it. An empty
        // float list writes a count of "0;" and no values line.
        switch (param.kind)
        {
        case XEffectParam::Kind::String:
            Open("EffectParamString", "");
            Line(Quoted(param.name));
            Line(Quoted(param.text));
            break;
        case XEffectParam::Kind::Floats: {
            Open("EffectParamFloats", "");
            Line(Quoted(param.name));
            Line(std::to_string(param.floats.size()) + ";");
            std::string values;
            for (std::size_t i = 0; i < param.floats.size(); ++i)
            {
                values += Number(param.floats[i]) + (i + 1 < param.floats.size() ? "," : ";");
            }
            if (!values.empty())
            {
                Line(values);
            }
            break;
        }
        case XEffectParam::Kind::DWord:
            Open("EffectParamDWord", "");
            Line(Quoted(param.name));
            Line(std::to_string(param.dword) + ";");
            break;
        }
        Close();
    }

    void WriteDeclData(const XDeclData& decl, std::size_t vertexCount)
    {
        // Each element's byte size divided by 4 gives its 32-bit words per vertex. For example,
        // elements of 12 and 8 bytes give 5 words, so 10 vertices need 50 data values. A type of
        // size 0 is rejected.
        std::size_t words = 0;
        Open("DeclData", "");
        Line(std::to_string(decl.elements.size()) + ";");
        for (std::size_t i = 0; i < decl.elements.size(); ++i)
        {
            const XDeclElement& e = decl.elements[i];
            Require(XDeclTypeSize(e.type) > 0);
            words += XDeclTypeSize(e.type) / 4;
            Line(std::to_string(e.type) + ";" + std::to_string(e.method) + ";" + std::to_string(e.usage) +
                 ";" + std::to_string(e.usageIndex) + (i + 1 < decl.elements.size() ? ";," : ";;"));
        }
        Require(decl.data.size() == words * vertexCount);
        Line(std::to_string(decl.data.size()) + ";");
        for (std::size_t i = 0; i < decl.data.size(); ++i)
        {
            Line(std::to_string(decl.data[i]) + (i + 1 < decl.data.size() ? "," : ";"));
        }
        Close();
    }

    void WriteSkinWeights(const XSkinWeights& skin, std::size_t vertexCount)
    {
        // Vertex indices and weights are parallel lists, written one after the other, and each
        // vertex must exist in the mesh. The 16-value offset matrix closes the object.
        Require(skin.weights.size() == skin.vertices.size());
        Open("SkinWeights", "");
        Line(Quoted(skin.frameName));
        Line(std::to_string(skin.vertices.size()) + ";");
        for (std::size_t i = 0; i < skin.vertices.size(); ++i)
        {
            Require(skin.vertices[i] < vertexCount);
            Line(std::to_string(skin.vertices[i]) + (i + 1 < skin.vertices.size() ? "," : ";"));
        }
        for (std::size_t i = 0; i < skin.weights.size(); ++i)
        {
            Line(Number(skin.weights[i]) + (i + 1 < skin.weights.size() ? "," : ";"));
        }
        std::string matrix;
        for (std::size_t i = 0; i < 16; ++i)
        {
            matrix += Number(skin.offset[i]) + (i < 15 ? "," : ";;");
        }
        Line(matrix);
        Close();
    }

    void WriteAnimationSet(const XAnimationSet& set)
    {
        Open("AnimationSet", set.name);
        for (const XAnimation& animation : set.animations)
        {
            Open("Animation", animation.name);
            // An empty target writes no reference; a non-empty one must be a valid name, written
            // as "{ name }".
            if (!animation.target.empty())
            {
                Require(IsValidName(animation.target));
                Line("{ " + animation.target + " }");
            }
            for (const XAnimationKeys& keys : animation.keys)
            {
                WriteKeys(keys);
            }
            if (animation.hasOptions)
            {
                Open("AnimationOptions", "");
                Line(std::to_string(animation.openClosed) + ";");
                Line(std::to_string(animation.positionQuality) + ";");
                Close();
            }
            Close();
        }
        Close();
    }

    void WriteKeys(const XAnimationKeys& keys)
    {
        // The key type decides how many values each key holds, and values are stored flat: key k
        // owns values k*valueCount through k*valueCount+valueCount-1. For example, 3 values over 2
        // keys needs 6 values. Times must not decrease.
        const std::uint32_t valueCount = XKeyValueCount(keys.type);
        Require(valueCount > 0 && keys.values.size() == keys.times.size() * valueCount);
        Open("AnimationKey", "");
        Line(std::to_string(keys.type) + ";");
        Line(std::to_string(keys.times.size()) + ";");
        for (std::size_t k = 0; k < keys.times.size(); ++k)
        {
            Require(k == 0 || keys.times[k - 1] <= keys.times[k]);
            std::string text = std::to_string(keys.times[k]) + ";" + std::to_string(valueCount) + ";";
            for (std::uint32_t v = 0; v < valueCount; ++v)
            {
                text += Number(keys.values[k * valueCount + v]) + (v + 1 < valueCount ? "," : ";");
            }
            Line(text + (k + 1 < keys.times.size() ? ";," : ";;"));
        }
        Close();
    }

    const XFileModel& m_Model;
    std::string m_Text;
    int m_Indent = 0;
    // Keyed by mesh index, filled by CountMeshUses and from rootMeshes; a count above 1 means the
    // mesh needs a unique name.
    std::unordered_map<std::uint32_t, int> m_Uses;
    std::vector<bool> m_Defined;
};

} // namespace

Gfx::Result WriteXFileText(const XFileModel& model, std::string& text)
{
    // Cleared first, so on InvalidCall the caller sees empty text rather than a previous value.
    text.clear();
    try
    {
        text = Writer(model).Write();
    }
    catch (const Unwritable&)
    {
        return Gfx::InvalidCall;
    }
    return Gfx::Ok;
}

Gfx::Result WriteXFile(const std::string& path, const XFileModel& model)
{
    std::string text;
    const Gfx::Result result = WriteXFileText(model, text);
    if (Gfx::Failed(result))
    {
        return result;
    }
    // The text is built in full before the file is touched, so a model that fails a check leaves
    // the file as it was.
    return ReplaceFileContents(path, text) ? Gfx::Ok : Gfx::Fail;
}

} // namespace Platform::GfxKit
