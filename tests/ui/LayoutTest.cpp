/*
 * Checks CWindowFactory, which creates windows by registered class name and builds window trees
 * under a given parent from layout XML files. It covers document order and the rule that children
 * are attached before their window reads its own properties. It also covers "__"-named elements
 * addressing existing internal children, errors traced with file and line, and files refused
 * whole. Further cases check always-on-top placement and an animation read from a layout. The
 * fixture adds a 640 × 480 root layer and registers two test classes: CRecorder logs the order of
 * property reading and attaching into `order`, and CInnerOwner owns a child named "__inner".
 */
#include "tests/ui/UiFixture.h"
#include "ui/Clock.h"
#include "ui/Panel.h"
#include "ui/WindowFactory.h"

#include "platform/os/DebugOutput.h"

#include <tinyxml.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

using Texts = std::vector<std::string>;

std::string Data(const char* name)
{
    // The data directory comes from a build definition.
    return std::string(QUARROW_TEST_DATA_DIR) + "/" + name;
}

int Count(const std::string& text, const std::string& part)
{
    int count = 0;
    // Restarting one byte after each match counts overlapping matches too.
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    {
        ++count;
    }
    return count;
}

// Logs when its properties are read (with how many children it has then) and when it gets a parent.
class CRecorder : public UILib::CWindow
{
public:
    // The log is not owned and must outlive the window.
    explicit CRecorder(Texts* log) : m_log(log) {}
    const char* GetClassName() const override { return "CRecorder"; }
    bool LoadXml(const TiXmlElement* element) override
    {
        // The base reads the properties first; the log then shows how many children were already
        // attached by that time.
        const bool result = CWindow::LoadXml(element);
        m_log->push_back(std::string(static_cast<const char*>(GetName())) + " reads properties with " +
                         std::to_string(GetChildCount()) + " children");
        return result;
    }
    void OnParentChanged() override
    {
        m_log->push_back(std::string(static_cast<const char*>(GetName())) + " attached");
    }

private:
    Texts* m_log;
};

// A control that makes its own internal child "__inner" (a panel).
class CInnerOwner : public UILib::CWindow
{
public:
    CInnerOwner()
    {
        // Made in the constructor, so a layout element named "__inner" finds it already in place.
        auto* inner = new UILib::CPanel();
        inner->SetName("__inner");
        AddChild(inner->GetHandle());
    }
    const char* GetClassName() const override { return "CInnerOwner"; }
};

class LayoutTest : public UiTest::UiFixture
{
protected:
    void SetUp() override
    {
        root = Child(nullptr, "root", 0, 0, 640, 480);
        manager->AddLayer(root);
        // The creator captures the fixture, so every CRecorder logs into its `order`.
        factory.RegisterClass("CRecorder", [this] { return new CRecorder(&order); });
        factory.RegisterClass("CInnerOwner", [] { return new CInnerOwner(); });
    }
    void TearDown() override
    {
        UILib::SetTimeOverride(-1.0);
        UiFixture::TearDown();
    }

    int WindowCount() const
    {
        const UILib::CHandleTable& table = manager->GetWindowTable();
        // Live windows are the table's entries minus its free slots.
        return static_cast<int>(table.GetEntryCount()) - static_cast<int>(table.GetFreeCount());
    }
    std::string ChildName(const UILib::CWindow* parent, int index) const
    {
        return static_cast<const char*>(manager->Resolve(parent->GetChildHandle(index))->GetName());
    }

    UILib::CWindowFactory factory;
    UiTest::CTestWindow* root = nullptr;
    Texts order;
};

TEST_F(LayoutTest, ClassesAreRegisteredByName)
{
    EXPECT_TRUE(factory.IsClassRegistered("CWindow"));
    EXPECT_TRUE(factory.IsClassRegistered("CPanel"));
    EXPECT_TRUE(factory.IsClassRegistered("CTransparentWindow"));
    // Names compare byte by byte, so case matters; "CButton" is not registered and gives nullptr.
    EXPECT_FALSE(factory.IsClassRegistered("cpanel")); // byte-wise
    EXPECT_EQ(factory.CreateWindowOfType("CButton"), nullptr);

    UILib::CWindow* panel = factory.CreateWindowOfType("CPanel");
    ASSERT_NE(panel, nullptr);
    EXPECT_STREQ(panel->GetClassName(), "CPanel");
    // Windows made directly by the factory are deleted by the test.
    panel->Delete();

    // A name registered again replaces its creator.
    factory.RegisterClass("CPanel", &UILib::CTransparentWindow::Create);
    UILib::CWindow* replaced = factory.CreateWindowOfType("CPanel");
    EXPECT_STREQ(replaced->GetClassName(), "CTransparentWindow");
    replaced->Delete();
}

TEST_F(LayoutTest, TopLevelWindowsAreReadInDocumentOrderAndNestedWindowsBecomeChildren)
{
    std::vector<UILib::CWindow*> list;
    // The list receives the top-level windows in document order, and each is attached to root in
    // that order.
    ASSERT_TRUE(factory.LoadLayoutWindows(Data("layout_two.xml"), root, &list));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_STREQ(list[0]->GetClassName(), "CTransparentWindow");
    EXPECT_EQ(list[0]->GetName(), BaseLib::CString("group"));
    EXPECT_EQ(list[0]->GetPosition(), BaseLib::CPoint(10, 20));
    EXPECT_EQ(list[1]->GetName(), BaseLib::CString("second"));
    ASSERT_EQ(root->GetChildCount(), 2);
    EXPECT_EQ(ChildName(root, 0), "group");
    EXPECT_EQ(ChildName(root, 1), "second");

    ASSERT_EQ(list[0]->GetChildCount(), 1);
    auto* inside = dynamic_cast<UILib::CPanel*>(manager->Resolve(list[0]->GetChildHandle(0)));
    ASSERT_NE(inside, nullptr);
    EXPECT_EQ(inside->GetName(), BaseLib::CString("inside"));
    EXPECT_EQ(inside->GetColor(), BaseLib::CColor(255, 0, 0, 255));

    // LoadLayout reads only the first window.
    UiTest::CTestWindow* other = Child(nullptr, "other", 0, 0, 10, 10);
    // LoadLayout attaches and returns only the file's first top-level window.
    UILib::CWindow* first = factory.LoadLayout(Data("layout_two.xml"), other);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetName(), BaseLib::CString("group"));
    EXPECT_EQ(first->GetParentHandle(), other->GetHandle());
    EXPECT_EQ(other->GetChildCount(), 1);
    other->Delete();

    // Without a list the windows are still built.
    EXPECT_TRUE(factory.LoadLayoutWindows(Data("layout_two.xml"), root, nullptr));
    // Two more windows from the second read: 2 + 2 = 4.
    EXPECT_EQ(root->GetChildCount(), 4);
}

TEST_F(LayoutTest, ChildrenAreAttachedBeforeTheirWindowReadsItsPropertiesAndInternalChildrenAreAddressed)
{
    std::vector<UILib::CWindow*> list;
    ASSERT_TRUE(factory.LoadLayoutWindows(Data("layout_order.xml"), root, &list));
    // A nested window reads its properties and is attached before its parent reads its own. So a
    // parent's LoadXml sees its children already attached, and attaching always comes after
    // property reading.
    EXPECT_EQ(order, (Texts{"inner reads properties with 0 children", "inner attached",
                            "outer reads properties with 1 children", "outer attached"}));

    // "__inner" set the existing child's properties and made nothing.
    ASSERT_EQ(list.size(), 2u);
    UILib::CWindow* owner = list[1];
    ASSERT_EQ(owner->GetChildCount(), 1);
    auto* inner = dynamic_cast<UILib::CPanel*>(manager->Resolve(owner->GetChildHandle(0)));
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->GetName(), BaseLib::CString("__inner"));
    EXPECT_EQ(inner->GetPosition(), BaseLib::CPoint(3, 4));
    EXPECT_EQ(inner->GetColor(), BaseLib::CColor(0, 0, 255, 255));
    // root, outer, inner, owner, __inner
    EXPECT_EQ(WindowCount(), 5);
}

TEST_F(LayoutTest, AnUnregisteredTypeStopsTheReadingLeavesNoOrphanAndNamesFileLineAndType)
{
    Platform::DebugOutputCapture capture;
    std::vector<UILib::CWindow*> list;
    // Reading stops at the first unregistered type and reports failure.
    EXPECT_FALSE(factory.LoadLayoutWindows(Data("layout_unregistered.xml"), root, &list));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->GetName(), BaseLib::CString("first"));
    EXPECT_EQ(root->GetChildCount(), 1); // "second" failed, "third" was not read
    // The window that failed is deleted together with any children already made for it.
    EXPECT_EQ(WindowCount(), 2);         // root and "first": the failed windows were deleted

    const std::string trace = capture.Text();
    // One error line gives file, line and type.
    EXPECT_EQ(Count(trace, ": Error:"), 1) << trace;
    EXPECT_NE(
        trace.find("layout_unregistered.xml, line 12: the window type \"CNoSuchWindow\" is not registered"),
        std::string::npos)
        << trace;

    // LoadLayout hands back its first window as far as it was built, without a parent.
    const char* text = R"(<layout><window type="CPanel"><property name="Name" value="partial"/>
        <window type="CPanel"/><window type="CMissing"/></window></layout>)";
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "quarrow_layout_partial.xml";
    // The temporary stream is closed at the end of the statement, before the file is read.
    std::ofstream(file) << text;
    UILib::CWindow* partial = factory.LoadLayout(file.string(), root);
    std::filesystem::remove(file);
    ASSERT_NE(partial, nullptr);
    // The failure came from a child, before the window's own properties were read, so its name was
    // never set.
    EXPECT_EQ(partial->GetName(), BaseLib::CString()); // its own properties were not read
    // It comes back without a parent and is not attached to root; the caller deletes it.
    EXPECT_EQ(partial->GetParentHandle(), 0u);
    EXPECT_EQ(partial->GetChildCount(), 1);
    EXPECT_EQ(root->GetChildCount(), 1);
    partial->Delete();
    EXPECT_EQ(WindowCount(), 2);
}

TEST_F(LayoutTest, UnknownPropertiesAreSkippedWithATraceAndIncompleteOnesEndTheWindowsProperties)
{
    Platform::DebugOutputCapture capture;
    std::vector<UILib::CWindow*> list;
    ASSERT_TRUE(factory.LoadLayoutWindows(Data("layout_properties.xml"), root, &list));
    ASSERT_EQ(list.size(), 2u);
    auto* panel = static_cast<UILib::CPanel*>(list[0]);
    // Properties after the unknown "Colour" are still applied.
    EXPECT_EQ(panel->GetColor(), BaseLib::CColor(10, 20, 30, 255));
    EXPECT_EQ(panel->GetSize(), BaseLib::CSize(40, 50));
    EXPECT_EQ(list[1]->GetSize(), BaseLib::CSize(60, 70));
    // A property without "value" ends that window's property reading, so the later name is never
    // set.
    EXPECT_EQ(list[1]->GetName(), BaseLib::CString()); // after the property without "value"
    EXPECT_EQ(root->GetChildCount(), 2);               // a window whose properties ended is still attached

    const std::string trace = capture.Text();
    EXPECT_EQ(Count(trace, ": Error:"), 2) << trace;
    EXPECT_NE(trace.find("layout_properties.xml, line 4: CPanel has no property \"Colour\""),
              std::string::npos)
        << trace;
    EXPECT_NE(trace.find("layout_properties.xml, line 10: a \"property\" without \"value\""),
              std::string::npos)
        << trace;
}

TEST_F(LayoutTest, FilesThatCannotBeUsedGiveNothingAndOneTraceNamingTheFile)
{
    // 10000 nested windows, far beyond the nesting limit.
    const std::filesystem::path deep = std::filesystem::temp_directory_path() / "quarrow_layout_deep.xml";
    {
        std::ofstream out(deep);
        out << "<layout>";
        for (int i = 0; i < 10000; ++i)
        {
            out << "<window type=\"CPanel\">";
        }
        for (int i = 0; i < 10000; ++i)
        {
            out << "</window>";
        }
        out << "</layout>";
    }
    const std::string noWindow = Data("layout_wrong_root.xml");
    struct Case
    {
        std::string file;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {Data("missing.xml"), "missing.xml: the file cannot be read"},
        {Data("layout_bad.xml"), "layout_bad.xml: not XML: "},
        {Data("layout_wrong_root.xml"), "layout_wrong_root.xml, line 2: the root element is not \"layout\""},
        {deep.string(), "quarrow_layout_deep.xml: not read: elements nested deeper than 256 levels"},
    };
    // For each unusable file, LoadLayout gives nullptr and LoadLayoutWindows gives false with an
    // empty list. Each call traces one error naming the file.
    for (const Case& c : cases)
    {
        Platform::DebugOutputCapture capture;
        EXPECT_EQ(factory.LoadLayout(c.file, root), nullptr) << c.file;
        std::vector<UILib::CWindow*> list;
        EXPECT_FALSE(factory.LoadLayoutWindows(c.file, root, &list)) << c.file;
        EXPECT_TRUE(list.empty());
        const std::string trace = capture.Text();
        EXPECT_EQ(Count(trace, ": Error:"), 2) << trace; // one per call
        EXPECT_EQ(Count(trace, c.expected), 2) << trace;
    }
    std::filesystem::remove(deep);
    // No refused file left any window behind.
    EXPECT_EQ(root->GetChildCount(), 0);

    // The parser's error names its line.
    Platform::DebugOutputCapture capture;
    factory.LoadLayout(Data("layout_bad.xml"), root);
    // For a parse error, the trace includes the parser's line number.
    EXPECT_NE(capture.Text().find("at line 5"), std::string::npos) << capture.Text();

    // A layout without windows: nothing for LoadLayout (with a trace), success for LoadLayoutWindows.
    const std::filesystem::path empty = std::filesystem::temp_directory_path() / "quarrow_layout_empty.xml";
    std::ofstream(empty) << "<layout><!-- nothing --></layout>";
    capture.Clear();
    EXPECT_EQ(factory.LoadLayout(empty.string(), root), nullptr);
    EXPECT_NE(capture.Text().find("no \"window\" element"), std::string::npos);
    // An empty layout is success for the list form but nothing for LoadLayout.
    EXPECT_TRUE(factory.LoadLayoutWindows(empty.string(), root, nullptr));
    std::filesystem::remove(empty);

    // An element addressing an internal child that is not there.
    TiXmlDocument document("inline");
    document.Parse("<window name=\"__nothing\"/>");
    capture.Clear();
    UILib::CWindow* out = root;
    // The parent has no child named "__nothing": the call fails and sets out to nullptr. The trace
    // names the document, the line and the parent's class.
    EXPECT_FALSE(factory.ReadWindowElement(document.RootElement(), root, &out));
    EXPECT_EQ(out, nullptr);
    EXPECT_NE(capture.Text().find("layout inline, line 1: CTestWindow has no internal child \"__nothing\""),
              std::string::npos)
        << capture.Text();
    // A null parent with a null out also fails.
    EXPECT_FALSE(factory.ReadWindowElement(document.RootElement(), nullptr, nullptr));
}

TEST_F(LayoutTest, AlwaysOnTopWindowsReadInARowEndWithTheSecondAbove)
{
    Child(root, "plain", 0, 0, 10, 10);
    ASSERT_TRUE(factory.LoadLayoutWindows(Data("layout_on_top.xml"), root, nullptr));
    // The two always-on-top windows go above "plain", with the second read highest.
    ASSERT_EQ(root->GetChildCount(), 3);
    EXPECT_EQ(ChildName(root, 0), "plain");
    EXPECT_EQ(ChildName(root, 1), "first");
    EXPECT_EQ(ChildName(root, 2), "second");

    // Reading them again, and a third time, raises each newest pair above the older ones, which keep
    // their order: the later a layout was read, the higher its windows.
    std::vector<UILib::Handle> older = {root->GetChildHandle(1), root->GetChildHandle(2)};
    for (int read = 2; read <= 3; ++read)
    {
        SCOPED_TRACE(read);
        std::vector<UILib::CWindow*> windows;
        ASSERT_TRUE(factory.LoadLayoutWindows(Data("layout_on_top.xml"), root, &windows));
        ASSERT_EQ(root->GetChildCount(), 1 + 2 * read);
        ASSERT_EQ(windows.size(), 2u);
        older.push_back(windows[0]->GetHandle());
        older.push_back(windows[1]->GetHandle());
        // Older pairs keep their places, and each new pair sits above them.
        for (std::size_t i = 0; i < older.size(); ++i)
        {
            EXPECT_EQ(root->GetChildHandle(static_cast<std::int32_t>(i) + 1), older[i]) << "place " << i + 1;
        }
        // The last child, at index 2 × read, is always on top.
        EXPECT_EQ(manager->Resolve(root->GetChildHandle(2 * read))->IsAlwaysOnTop(), true);
    }
}

TEST_F(LayoutTest, AlwaysOnTopNextToAnOpenModalWindowEnds)
{
    UiTest::CTestWindow* modal = Child(root, "modal", 0, 0, 10, 10);
    modal->SetAlwaysOnTop(true);
    // With the modal window open, the loaded windows are still added next to it.
    manager->PushModalWindow(modal);
    // Activation does nothing for the modal window's siblings: the re-sorting cannot move them.
    ASSERT_TRUE(factory.LoadLayoutWindows(Data("layout_on_top.xml"), root, nullptr));
    EXPECT_EQ(root->GetChildCount(), 3);
    // The modal window is removed so the fixture's teardown starts from the usual state.
    manager->RemoveModalWindow(modal);
}

TEST_F(LayoutTest, AnimationFromALayoutPlaysThroughTheManagersUpdate)
{
    UILib::CWindow* window = factory.LoadLayout(Data("layout_animation.xml"), root);
    ASSERT_NE(window, nullptr);
    // Time is fixed at 10.0 and one Update runs before the animation starts.
    UILib::SetTimeOverride(10.0);
    manager->Update();
    // "slide" is played once, at speed 1.0.
    window->PlayAnimation("slide", false, 1.0f, false);
    for (double t : {10.5, 11.0, 11.5, 12.0, 12.5})
    {
        UILib::SetTimeOverride(t);
        manager->Update();
        if (t == 11.0)
        {
            // One second in, the window is at 50, 10.
            EXPECT_EQ(window->GetPosition(), BaseLib::CPoint(50, 10));
        }
    }
    EXPECT_FALSE(window->IsAnimationPlaying("slide", false));
    // Once finished, the animation has stopped and left the window at its final position, 100, 20.
    EXPECT_EQ(window->GetPosition(), BaseLib::CPoint(100, 20));
}

} // namespace
