/*
 * Scene node holding one model resource: it takes the node's bounds from the model, waits for a
 * model still scheduled to load before using it, and renders it with the node's world transform.
 * Type tests walk up the class chain, each IsKindOf matching its own type and then asking its
 * base.
 */
#include "framework/ModelNode.h"

#include "engine/EngineController.h"
#include "engine/ModelFactory.h"
#include "engine/ModelLoadOptions.h"

#include <cstring>
#include <new>

namespace GameLib
{

bool CRenderableNode::IsKindOf(const std::type_info& type) const
{
    return type == typeid(CRenderableNode) || CSceneGraphNode::IsKindOf(type);
}

CModelNode* CModelNode::Create(Qen::CEngineController* engine)
{
    // Allocation failure returns null instead of throwing.
    return new (std::nothrow) CModelNode(engine);
}

CModelNode::~CModelNode()
{
    m_model = nullptr;
}

// The flag is ignored: only this node is deleted.
void CModelNode::Release(bool /*deleteChildren*/)
{
    delete this;
}

bool CModelNode::IsKindOf(const std::type_info& type) const
{
    return type == typeid(CModelNode) || CRenderableNode::IsKindOf(type);
}

void CModelNode::LoadModel(const std::string& fileName, Qen::CModelLoadOptions* options)
{
    Qen::CEngineController* engine = GetRenderObject();
    if (engine == nullptr || engine->GetModelFactory() == nullptr)
    {
        // Without an engine or a model factory the node is left with no model.
        SetModel(static_cast<Qen::CModel*>(nullptr));
        return;
    }
    const BaseLib::CResourcePtr<Qen::CModel> model =
        engine->GetModelFactory()->GetModel(options, fileName, true);
    SetModel(model.Get());
}

void CModelNode::SetModel(Qen::CModel* model)
{
    // The model is assigned only on change, but the bounds are refreshed on every call.
    if (model != m_model.Get())
    {
        m_model = model;
    }
    Qen::CModel* ready = ReadyModel();
    if (ready == nullptr)
    {
        return;
    }
    const Qen::Vector3& centre = ready->GetBoundsCentre();
    // The node's bounding sphere takes the model's centre and radius.
    SetBounds(BaseLib::CVector3{centre.x, centre.y, centre.z}, ready->GetBoundsRadius());
}

Qen::CModel* CModelNode::ReadyModel()
{
    if (!m_model)
    {
        return nullptr;
    }
    if (m_model->GetState() == BaseLib::ResourceScheduled)
    {
        // Blocks until a scheduled load ends; a model in any other state is returned at once.
        m_model->WaitUntilLoaded();
    }
    return m_model.Get();
}

float CModelNode::GetAnimationLength(const std::string& name)
{
    Qen::CModel* model = ReadyModel();
    return model != nullptr ? model->GetAnimationLength(name) : 0.0f;
}

void CModelNode::ApplyAnimation(const std::string& name, float time)
{
    if (Qen::CModel* model = ReadyModel())
    {
        model->ApplyAnimation(name, time);
    }
}

void CModelNode::Render(BaseLib::CSmartPointer<Qen::CRenderContext> context)
{
    Qen::CModel* model = ReadyModel();
    // A model whose load ended in any state other than loaded is skipped.
    if (model == nullptr || model->GetState() != BaseLib::ResourceLoaded)
    {
        return;
    }
    // The model may write into the context (its engine), so it draws with a copy of the pass's one.
    const Qen::CRenderContext* given = context.Get();
    BaseLib::CSmartPointer<Qen::CRenderContext> copy(given != nullptr ? Qen::CRenderContext::CopyOf(*given)
                                                                      : Qen::CRenderContext::Create());
    const BaseLib::CMatrix& world = GetWorldTransform();
    Qen::Matrix matrix;
    static_assert(sizeof(matrix.m) == sizeof(world.m));
    // The two matrix types share one layout, checked by size above, so the world transform is
    // copied bytewise.
    std::memcpy(matrix.m, world.m, sizeof(matrix.m));
    // Holds a reference to the model for the length of its render call.
    const BaseLib::CResourcePtr<Qen::CModel> held(model);
    held->Render(copy.Get(), matrix);
}

} // namespace GameLib
