/*
 * Runs an XML sequence script: Load parses a file whose "sequence" root holds "scene" elements,
 * each with optional "resources" and a "script" whose elements are dispatched by name to
 * registered action, condition and resource delegates. Update walks the current scene's script
 * each frame, calling actions until one returns true to hold the script there; a wait that passes
 * is reported through OnWaitPassed. Scene and file switches that actions ask for are only recorded
 * and carried out by Advance after the action returns. OnSequenceStart, OnSceneEnter, OnSceneLeave
 * and OnSequenceEnd bracket the run, and RewindTo lets a derived player jump back to an earlier
 * element.
 */
#include "game/sequences/SequencePlayer.h"

#include "foundation/Debug.h"
#include "foundation/Xml.h"
#include "platform/os/Files.h"

void CSequencePlayer::RegisterCommands()
{
    RegisterAction("waitforall", ActionDelegate(this, &CSequencePlayer::WaitForAll));
    RegisterAction("waitforany", ActionDelegate(this, &CSequencePlayer::WaitForAny));
    RegisterAction("waitforever", ActionDelegate(this, &CSequencePlayer::WaitForever));
    RegisterAction("switchtoscene", ActionDelegate(this, &CSequencePlayer::SwitchToSceneAction));
    RegisterAction("switchtosceneifall", ActionDelegate(this, &CSequencePlayer::SwitchToSceneIfAll));
    RegisterAction("switchtosceneifany", ActionDelegate(this, &CSequencePlayer::SwitchToSceneIfAny));
    RegisterAction("endsequence", ActionDelegate(this, &CSequencePlayer::EndSequence));
    RegisterAction("switchtosequence", ActionDelegate(this, &CSequencePlayer::SwitchToSequence));
}

void CSequencePlayer::Shutdown()
{
    Stop();
}

bool CSequencePlayer::Load(const std::string& path)
{
    // Everything from the previous file is dropped first, so a failed load leaves a null root and
    // Start then ends the sequence at once.
    m_document.Clear();
    m_root = nullptr;
    m_scene = nullptr;
    m_element = nullptr;
    // The traced set holds element pointers that mean nothing once the document is cleared;
    // emptying it keeps new elements from matching old addresses.
    m_traced.clear();
    m_fileName = path;
    std::string text;
    std::string error;
    if (Platform::ReadWholeFile(path, text) != Platform::FileRead::Read)
    {
        error = "the file could not be read";
    }
    else if (const int depth = BaseLib::XmlNestingDepth(text.c_str());
             depth < 0 || depth > BaseLib::XmlMaxNesting)
    {
        // TinyXML parses recursively: a text nested this deep would overflow the stack.
        error = "the elements nest too deeply";
    }
    else
    {
        m_document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
        if (m_document.Error())
        {
            error = m_document.ErrorDesc() != nullptr ? m_document.ErrorDesc() : "unknown parse error";
        }
    }
    if (!error.empty())
    {
        BaseLib::DebugOutput("failed to load xml file!\n");
        BaseLib::DebugOutput("file = %s\n", path.c_str());
        BaseLib::DebugOutput("error = %s\n", error.c_str());
        BaseLib::DebugOutput("line = %d, column = %d\n", m_document.ErrorRow(), m_document.ErrorCol());
        m_document.Clear();
        return false;
    }
    // A document without a "sequence" root still loads with true and a null root; Start then ends
    // the sequence right away.
    m_root = m_document.FirstChildElement("sequence");
    return true;
}

void CSequencePlayer::Unload()
{
    m_document.Clear();
    m_root = nullptr;
    m_scene = nullptr;
    m_element = nullptr;
    m_traced.clear();
}

void CSequencePlayer::Start()
{
    NextScene();
}

void CSequencePlayer::Stop()
{
    // Stopping a stopped player does nothing, so OnSequenceEnd is not reported twice.
    if (m_scene == nullptr)
    {
        return;
    }
    OnSceneLeave();
    m_scene = nullptr;
    m_element = nullptr;
    OnSequenceEnd();
}

void CSequencePlayer::Update(double dt)
{
    if (m_scene == nullptr)
    {
        return;
    }
    // A finished or empty script moves on to the next scene here; when that scene's script is
    // empty too, the loop does not run and the next frame moves on again.
    if (m_element == nullptr)
    {
        NextScene();
    }
    // A script that switches in a circle never reaches a waiting element: the frame ends at a limit
    // and the script goes on in the next one.
    m_sequenceSwitches = 0;
    // When the step limit is hit, the element not yet run stays current and is the first to run in
    // the next frame.
    int steps = 0;
    while (m_element != nullptr)
    {
        if (steps >= MaxStepsPerFrame || m_sequenceSwitches >= MaxSequenceSwitchesPerFrame)
        {
            BaseLib::DebugOutput("sequence %s: too many steps in one frame, going on next frame\n",
                                 m_fileName.c_str());
            return;
        }
        ++steps;
        const TiXmlElement* element = m_element;
        const ActionDelegate* action = FindAction(element);
        // True holds the script on this element, which is called again next frame with the new dt;
        // an element without a registered action is skipped.
        if (action != nullptr && (*action)(element, dt))
        {
            return;
        }
        // The current-element check keeps an action that moved the script elsewhere (a rewind, a
        // stop) from being reported as a passed wait.
        if (action != nullptr && m_element == element && IsWait(element))
        {
            OnWaitPassed(element);
        }
        // Advance also carries out a scene or file switch recorded by the action just run.
        Advance();
    }
}

void CSequencePlayer::OnSceneEnter()
{
    const TiXmlElement* resources = m_scene != nullptr ? m_scene->FirstChildElement("resources") : nullptr;
    for (const TiXmlElement* resource = resources != nullptr ? resources->FirstChildElement() : nullptr;
         resource != nullptr; resource = resource->NextSiblingElement())
    {
        if (const ResourceDelegate* command = FindResource(resource))
        {
            (*command)(resource);
        }
    }
    // A switch recorded while entering, for instance by a resource command above, is dropped.
    m_pendingScene.reset();
}

void CSequencePlayer::RegisterAction(const std::string& name, const ActionDelegate& action)
{
    // Registering a name again replaces the earlier delegate.
    m_actions[name] = action;
}

void CSequencePlayer::RegisterCondition(const std::string& name, const ConditionDelegate& condition)
{
    m_conditions[name] = condition;
}

void CSequencePlayer::RegisterResource(const std::string& name, const ResourceDelegate& resource)
{
    m_resources[name] = resource;
}

const CSequencePlayer::ActionDelegate* CSequencePlayer::FindAction(const TiXmlElement* element)
{
    const auto found = m_actions.find(element->Value());
    if (found == m_actions.end())
    {
        // Traced once per element, not on every frame the script meets it.
        TraceOnce(element,
                  std::string("an action with the name '") + element->Value() + "' is not registered\n");
        return nullptr;
    }
    return &found->second;
}

const CSequencePlayer::ConditionDelegate* CSequencePlayer::FindCondition(const TiXmlElement* element)
{
    const auto found = m_conditions.find(element->Value());
    if (found == m_conditions.end())
    {
        TraceOnce(element,
                  std::string("a condition with the name '") + element->Value() + "' is not registered\n");
        return nullptr;
    }
    return &found->second;
}

const CSequencePlayer::ResourceDelegate* CSequencePlayer::FindResource(const TiXmlElement* element)
{
    const auto found = m_resources.find(element->Value());
    if (found == m_resources.end())
    {
        TraceOnce(element,
                  std::string("a resource with the name '") + element->Value() + "' is not registered\n");
        return nullptr;
    }
    return &found->second;
}

std::string CSequencePlayer::GetSceneId() const
{
    return m_scene != nullptr ? GetAttribute(m_scene, "id") : std::string();
}

std::string CSequencePlayer::GetAttribute(const TiXmlElement* element, const char* name,
                                          const std::string& fallback)
{
    return BaseLib::XmlGetStringAttribute(element, name, fallback);
}

int CSequencePlayer::GetIntAttribute(const TiXmlElement* element, const char* name, int fallback)
{
    return BaseLib::XmlGetIntAttribute(element, name, fallback);
}

float CSequencePlayer::GetFloatAttribute(const TiXmlElement* element, const char* name, float fallback)
{
    return BaseLib::XmlGetFloatAttribute(element, name, fallback);
}

bool CSequencePlayer::GetBoolAttribute(const TiXmlElement* element, const char* name, bool fallback)
{
    return BaseLib::XmlGetBoolAttribute(element, name, fallback);
}

void CSequencePlayer::NextScene()
{
    const TiXmlElement* next = nullptr;
    if (m_scene == nullptr)
    {
        OnSequenceStart();
        next = m_root != nullptr ? m_root->FirstChildElement("scene") : nullptr;
    }
    else
    {
        OnSceneLeave();
        next = m_scene->NextSiblingElement("scene");
    }
    if (next != nullptr)
    {
        m_scene = next;
        // A scene without a "script" child gets a null element, which Update treats as a finished
        // scene.
        m_element = FirstScriptElement(next);
        OnSceneEnter();
    }
    else
    {
        m_scene = nullptr;
        m_element = nullptr;
        OnSequenceEnd();
    }
}

// Finds the first scene with a matching id in document order; an id that matches none ends the
// sequence. The current element is not set here: Advance sets it to the scene's first script
// element.
void CSequencePlayer::SwitchToScene(const std::string& id)
{
    if (m_scene != nullptr)
    {
        OnSceneLeave();
    }
    else
    {
        OnSequenceStart();
    }
    const TiXmlElement* found = nullptr;
    for (const TiXmlElement* scene = m_root != nullptr ? m_root->FirstChildElement("scene") : nullptr;
         scene != nullptr && found == nullptr; scene = scene->NextSiblingElement("scene"))
    {
        const char* sceneId = scene->Attribute("id");
        if (sceneId != nullptr && id == sceneId)
        {
            found = scene;
        }
    }
    m_scene = found;
    if (found != nullptr)
    {
        OnSceneEnter();
    }
    else
    {
        m_element = nullptr;
        OnSequenceEnd();
    }
}

void CSequencePlayer::Advance()
{
    if (m_pendingScene.has_value())
    {
        // Copied first because entering the scene resets the pending switch.
        const std::string id = *m_pendingScene;
        SwitchToScene(id);
        m_pendingScene.reset();
        // A scene switch wins over a file switch recorded in the same pass; the file switch is
        // dropped.
        m_pendingFile.clear();
        m_element = FirstScriptElement(m_scene);
    }
    else if (!m_pendingFile.empty())
    {
        const std::string file = m_pendingFile;
        // The old sequence ends and its hooks run before the file is replaced; a file that fails
        // to load makes Start end the new run at once. The counter bounds switches between files
        // in one frame.
        Stop();
        Unload();
        Load(file);
        m_pendingScene.reset();
        m_pendingFile.clear();
        ++m_sequenceSwitches;
        Start();
    }
    else if (m_element != nullptr)
    {
        m_element = m_element->NextSiblingElement();
    }
}

bool CSequencePlayer::Holds(const TiXmlElement* condition)
{
    const ConditionDelegate* check = FindCondition(condition);
    // An unregistered condition never holds.
    return check != nullptr && (*check)(condition);
}

void CSequencePlayer::TraceOnce(const TiXmlElement* element, const std::string& message)
{
    // The insert fails for an element already traced, which keeps the message to one per element.
    if (!m_traced.insert(element).second)
    {
        return;
    }
    BaseLib::DebugOutput("%s", message.c_str());
    BaseLib::DebugOutput("sequence %s, line %d\n", m_fileName.c_str(), element->Row());
}

bool CSequencePlayer::WaitMetBy(const TiXmlElement* wait, ConditionFilter taken)
{
    // Only conditions the filter takes are read. Example: a "waitforall" with taken A holding and
    // B failing answers false at B; a "waitforany" answers true at its first holding one; with no
    // taken condition both answer false.
    const bool all = std::string(wait->Value()) == "waitforall";
    if (!all && !IsWait(wait))
    {
        return false;
    }
    bool seen = false;
    for (const TiXmlElement* condition = wait->FirstChildElement(); condition != nullptr;
         condition = condition->NextSiblingElement())
    {
        if (!taken(condition))
        {
            continue;
        }
        const bool holds = Holds(condition);
        if (all != holds)
        {
            // The first failing condition decides a "waitforall", the first holding one a "waitforany".
            return holds;
        }
        seen = true;
    }
    return all && seen;
}

void CSequencePlayer::RewindTo(const TiXmlElement* scene, const TiXmlElement* element)
{
    // Dropped so that the next Advance does not carry out a switch recorded before the rewind.
    m_pendingScene.reset();
    m_pendingFile.clear();
    if (m_scene == nullptr)
    {
        return;
    }
    // Going back to another scene runs the leave and enter hooks, so that scene's resources are
    // set up again; within one scene only the element moves.
    if (scene != m_scene)
    {
        OnSceneLeave();
        m_scene = scene;
        OnSceneEnter();
    }
    m_element = element;
}

bool CSequencePlayer::IsWait(const TiXmlElement* element)
{
    const std::string name = element->Value();
    return name == "waitforall" || name == "waitforany";
}

const TiXmlElement* CSequencePlayer::FirstScriptElement(const TiXmlElement* scene)
{
    const TiXmlElement* script = scene != nullptr ? scene->FirstChildElement("script") : nullptr;
    return script != nullptr ? script->FirstChildElement() : nullptr;
}

bool CSequencePlayer::WaitForAll(const TiXmlElement* element, double)
{
    // True keeps waiting at the first failing condition; a "waitforall" without conditions passes
    // at once.
    for (const TiXmlElement* condition = element->FirstChildElement(); condition != nullptr;
         condition = condition->NextSiblingElement())
    {
        if (!Holds(condition))
        {
            return true;
        }
    }
    return false;
}

bool CSequencePlayer::WaitForAny(const TiXmlElement* element, double)
{
    for (const TiXmlElement* condition = element->FirstChildElement(); condition != nullptr;
         condition = condition->NextSiblingElement())
    {
        if (Holds(condition))
        {
            return false;
        }
    }
    // No holding condition keeps waiting, so a "waitforany" without conditions never passes.
    return true;
}

bool CSequencePlayer::WaitForever(const TiXmlElement*, double)
{
    return true;
}

bool CSequencePlayer::SwitchToSceneAction(const TiXmlElement* element, double)
{
    // Only recorded: Advance switches after this action returns in the same step.
    m_pendingScene = GetAttribute(element, "id");
    return false;
}

bool CSequencePlayer::SwitchToSceneIfAll(const TiXmlElement* element, double)
{
    for (const TiXmlElement* condition = element->FirstChildElement(); condition != nullptr;
         condition = condition->NextSiblingElement())
    {
        // With no conditions the switch is always recorded.
        if (!Holds(condition))
        {
            return false;
        }
    }
    m_pendingScene = GetAttribute(element, "id");
    return false;
}

bool CSequencePlayer::SwitchToSceneIfAny(const TiXmlElement* element, double)
{
    for (const TiXmlElement* condition = element->FirstChildElement(); condition != nullptr;
         condition = condition->NextSiblingElement())
    {
        if (Holds(condition))
        {
            m_pendingScene = GetAttribute(element, "id");
            return false;
        }
    }
    // No condition holds: the script goes on with the next element.
    return false;
}

bool CSequencePlayer::EndSequence(const TiXmlElement*, double)
{
    // Returning true stops Update's loop at once, so Advance is not run on the stopped player.
    Stop();
    return true;
}

bool CSequencePlayer::SwitchToSequence(const TiXmlElement* element, double)
{
    // Advance loads the new file in the same frame, counted against the per-frame switch limit.
    m_pendingFile = GetAttribute(element, "file");
    return false;
}
