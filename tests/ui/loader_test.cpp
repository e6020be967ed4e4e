/*
 * Loads textual window descriptions and checks what comes of them: components with their
 * properties, handlers and nesting, or an exact error when a description is refused. Tests without
 * a form pass a literal text through Load into a fresh Loaded, then find components by name on its
 * root and read them back. Tests of menu references and form properties load into a ui::TForm, and
 * the field tests let Create do the loading. Refusals sit in tables, and each case gets a new
 * root, so nothing a failed load left behind reaches the next case.
 */
#include <gtest/gtest.h>

#include <string>

#include "ui/dialogs.h"
#include "ui/exceptions.h"
#include "ui/form.h"
#include "ui/form_loader.h"
#include "ui/menus.h"
#include "ui/std_controls.h"

namespace {

// A root that is not a window: loading builds components without handles.
class TTestRoot : public ui::TComponent {
 public:
  const wchar_t* ClassName() const override { return L"TTestRoot"; }
  // Accepts a child of whatever kind without keeping a list of its own; the tests reach components
  // through FindComponent. A refused placement in the cases below therefore comes from a nested
  // component such as M1, not from the root.
  bool AddChild(ui::TComponent*) override { return true; }
  // The table is built on the first call and shared by every root of this kind. It adds OnCreate
  // alone and chains to TComponent's table for the rest.
  const ui::PropertyTable& Properties() const override {
    static const ui::PropertyTableOf<TTestRoot> table(
        &TComponent::Properties(), {{L"OnCreate", [](TTestRoot& r, const ui::DescValue& v, ui::LoadContext& ctx) {
                                       // Turns the handler name from the description into an event
                                       // through the context's resolver. The event is only stored;
                                       // a test fires it itself.
                                       r.onCreate = ctx.Handler(r, L"OnCreate", v);
                                     }}});
    return table;
  }
  ui::TNotifyEvent onCreate;
};

// The handlers made in Load hold a reference to this object, so it must stay where it is for as
// long as one of its components can fire an event.
struct Loaded {
  TTestRoot root;
  int clicks = 0;
  int creates = 0;
};

// The context ends with this call, but the handlers may be called later because they capture l and
// nothing of the context.
void Load(Loaded& l, const char* text) {
  ui::LoadContext ctx(l.root, [&l](std::wstring_view name) -> ui::TNotifyEvent {
    if (name == L"ItemClick") return [&l](ui::TObject*) { ++l.clicks; };
    if (name == L"RootCreate") return [&l](ui::TObject*) { ++l.creates; };
    // An empty event means there is no such method. The cases with NoSuchHandler and Nope rely on
    // it to get their "Invalid method name" error.
    return {};
  });
  ui::LoadDescriptionText(l.root, L"TTestRoot", text, ctx);
}

TEST(DescriptionLoader, BuildsComponentsWithPropertiesHandlersAndNesting) {
  Loaded l;
  Load(l, R"(TTestRoot Root1 {
    OnCreate = RootCreate
    TPanel Panel1 {
      Left = 3
      Top = 4
      Width = 100
      Height = 28
      Hint = "Масштаб"
      TComboBox Combo1 {
        Enabled = False
        Items = ("1:1", "1:2")
        OnClick = ItemClick
      }
    }
    TMainMenu Menu1 {
      TMenuItem File1 {
        Caption = "Файл"
        TMenuItem Open1 { Caption = "Открыть" ShortCut = 114 OnClick = ItemClick }
      }
    }
  })");
  EXPECT_EQ(l.root.Name(), L"Root1");
  // Each cast gives null for a name not found as well as for a component of another kind, so the
  // one assertion below covers both before a pointer is used.
  auto* panel = dynamic_cast<ui::TPanel*>(l.root.FindComponent(L"Panel1"));
  auto* combo = dynamic_cast<ui::TComboBox*>(l.root.FindComponent(L"Combo1"));
  auto* open = dynamic_cast<ui::TMenuItem*>(l.root.FindComponent(L"Open1"));
  auto* menu = dynamic_cast<ui::TMainMenu*>(l.root.FindComponent(L"Menu1"));
  ASSERT_TRUE(panel && combo && open && menu);
  EXPECT_EQ(panel->Left(), 3);
  EXPECT_EQ(panel->Top(), 4);
  EXPECT_EQ(panel->Width(), 100);
  EXPECT_EQ(panel->Height(), 28);
  EXPECT_EQ(panel->Hint(), L"Масштаб");
  EXPECT_EQ(combo->Parent(), panel);
  EXPECT_FALSE(combo->Enabled());
  EXPECT_EQ(combo->Items(), (std::vector<std::wstring>{L"1:1", L"1:2"}));
  // 114 is the virtual key code of F3 with no modifier, and the menu text is the caption, a tab
  // and the key's name.
  EXPECT_EQ(open->MenuText(), L"Открыть\tF3");
  // Only File1 is a direct item of the menu; the search by shortcut must go one level further down
  // to find Open1.
  ASSERT_EQ(menu->Items().size(), 1u);
  EXPECT_EQ(menu->FindByShortCut(114), open);
  // Every component is owned by the root, whatever its nesting.
  EXPECT_EQ(open->Owner(), &l.root);

  // Loading must connect handlers without calling them: creates reaches 1 through this call alone.
  // The two clicks are one from Combo1, which counts although it was loaded with Enabled = False,
  // and one from Open1.
  l.root.onCreate(&l.root);
  combo->Click();
  open->Click();
  EXPECT_EQ(l.creates, 1);
  EXPECT_EQ(l.clicks, 2);
}

// Property errors are caught here as EFilerError and in later tests as EReadError, so the tests
// hold together only while the second derives from the first.
TEST(DescriptionLoader, RejectsBadDescriptionsWithTheirReason) {
  const struct {
    const char* text;
    const wchar_t* message;
  } cases[] = {
      {"TTestRoot R { TGizmo G1 { } }", L"Class TGizmo not found"},
      {"TTestRoot R { TPanel P1 { OnClick = NoSuchHandler } }",
       L"Error reading P1.OnClick: Invalid method name NoSuchHandler"},
      {"TTestRoot R { TPanel P1 { Colour = clRed } }", L"Error reading P1.Colour: Property does not exist"},
      {"TTestRoot R { TPanel P1 { Left = \"ten\" } }", L"Error reading P1.Left: Invalid property value"},
      {"TTestRoot R { TPanel P1 { Align = alMiddle } }", L"Error reading P1.Align: Invalid property value"},
      {"TTestRoot R { TMainMenu M1 { TPanel P1 { } } }", L"Component P1 of kind TPanel cannot be placed in M1"},
      {"TOtherRoot R { }", L"Invalid window description TTestRoot: TOtherRoot"},
  };
  for (const auto& c : cases) {
    Loaded l;
    try {
      Load(l, c.text);
      // Reached only when nothing was thrown. It records a failure without leaving the test, so
      // the remaining cases still run.
      ADD_FAILURE() << "loaded: " << c.text;
    } catch (const ui::EFilerError& e) {
      EXPECT_EQ(e.Message(), c.message) << c.text;
    }
  }
}

// Each kind's table holds its own properties; the rest are found in its
// base kinds' tables, up to the component's own Name.
TEST(DescriptionLoader, FindsPropertiesInTheKindsOwnTableAndInEachBaseKindsTable) {
  Loaded l;
  Load(l, R"(TTestRoot R {
    TEdit E1 { Text = "abc" ReadOnly = True Hint = "field" Name = "Renamed" }
    TBitBtn B1 { ModalResult = 3 Default = True Left = 7 Caption = "Go" }
    TMenuItem M1 { Caption = "Файл" Enabled = False OnClick = ItemClick }
  })");
  auto* edit = dynamic_cast<ui::TEdit*>(l.root.FindComponent(L"Renamed"));
  auto* button = dynamic_cast<ui::TBitBtn*>(l.root.FindComponent(L"B1"));
  auto* item = dynamic_cast<ui::TMenuItem*>(l.root.FindComponent(L"M1"));
  ASSERT_TRUE(edit && button && item);
  // The Name property replaces the name given in the component's heading, so the old one finds
  // nothing.
  EXPECT_EQ(l.root.FindComponent(L"E1"), nullptr);
  EXPECT_EQ(edit->Text(), L"abc");
  EXPECT_TRUE(edit->ReadOnly());
  EXPECT_EQ(edit->Hint(), L"field");
  EXPECT_EQ(button->ModalResult(), 3);
  EXPECT_TRUE(button->Default());
  EXPECT_EQ(button->Left(), 7);
  EXPECT_EQ(button->Caption(), L"Go");
  EXPECT_EQ(item->Caption(), L"Файл");
  EXPECT_FALSE(item->Enabled());
  // M1 was loaded disabled; enabling it first keeps the count below independent of what a click on
  // a disabled item does.
  item->SetEnabled(true);
  item->Click();
  EXPECT_EQ(l.clicks, 1);
}

// A dotted property is reported by its whole path, as in E1.Font.Color, and one good member does
// not save a set: [akLeft, akMiddle] is refused for akMiddle. Left, which a panel accepts, does
// not exist for a menu item.
TEST(DescriptionLoader, AWrongInheritedOrEnumeratedValueNamesTheComponentAndProperty) {
  const struct {
    const char* text;
    const wchar_t* message;
  } cases[] = {
      {"TTestRoot R { TBitBtn B1 { Kind = bkMaybe } }", L"Error reading B1.Kind: Invalid property value"},
      {"TTestRoot R { TEdit E1 { Anchors = [akLeft, akMiddle] } }",
       L"Error reading E1.Anchors: Invalid property value"},
      {"TTestRoot R { TEdit E1 { Font.Color = clPlaid } }", L"Error reading E1.Font.Color: Invalid property value"},
      {"TTestRoot R { TEdit E1 { Font.Size = 3 } }", L"Error reading E1.Font.Size: Property does not exist"},
      {"TTestRoot R { TComboBox C1 { Style = csSimple } }", L"Error reading C1.Style: Invalid property value"},
      {"TTestRoot R { TPanel P1 { ItemHeight = 3 } }", L"Error reading P1.ItemHeight: Property does not exist"},
      {"TTestRoot R { TMenuItem M1 { Left = 3 } }", L"Error reading M1.Left: Property does not exist"},
      {"TTestRoot R { TMenuItem M1 { OnClick = Nope } }", L"Error reading M1.OnClick: Invalid method name Nope"},
      {"TTestRoot R { TOpenDialog D1 { Options = [ofReadOnly] } }",
       L"Error reading D1.Options: Invalid property value"},
  };
  for (const auto& c : cases) {
    Loaded l;
    try {
      Load(l, c.text);
      ADD_FAILURE() << "loaded: " << c.text;
    } catch (const ui::EReadError& e) {
      EXPECT_EQ(e.Message(), c.message) << c.text;
    }
  }
}

// References resolve once every component exists, to a component of the
// kind the property wants.
TEST(DescriptionLoader, AMenuReferenceResolvesOnlyToAMainMenu) {
  ui::TForm form;
  // No resolver is needed, since neither description here names a handler.
  ui::LoadContext ctx(form, nullptr);
  // Menu names M1 before M1 is declared, so the reference cannot be resolved at the moment it is
  // read.
  ui::LoadDescriptionText(form, L"TForm", "TForm F { Menu = M1 TMainMenu M1 { } }", ctx);
  EXPECT_EQ(form.Menu(), form.FindComponent(L"M1"));
  // Without this check the comparison above would also pass with null on both sides.
  ASSERT_NE(form.Menu(), nullptr);

  ui::TForm other;
  ui::LoadContext otherCtx(other, nullptr);
  try {
    ui::LoadDescriptionText(other, L"TForm", "TForm F { Menu = P1 TPanel P1 { } }", otherCtx);
    ADD_FAILURE() << "a panel became the menu";
  } catch (const ui::EReadError& e) {
    // Unlike a value refused while its property is read, a failed reference is reported without
    // the component and property.
    EXPECT_EQ(e.Message(), L"Invalid property value");
  }
}

TEST(DescriptionLoader, SyntaxErrorNamesTheForm) {
  Loaded l;
  try {
    // The quote opened before open is never closed.
    Load(l, "TTestRoot R {\n  Caption = \"open\n}");
    FAIL() << "loaded";
  } catch (const ui::EFilerError& e) {
    // rfind from position 0 asks whether the message starts with this text; the detail that
    // follows is left open.
    EXPECT_EQ(e.Message().rfind(L"Invalid window description TTestRoot: ", 0), 0u) << std::string(e.Message().begin(), e.Message().end());
  }
}

TEST(DescriptionLoader, MissingResourceIsResNotFound) {
  Loaded l;
  ui::LoadContext ctx(l.root, nullptr);
  try {
    // Takes the description from a resource named after the kind instead of from a text; the error
    // gives that name in capitals.
    ui::LoadDescription(l.root, L"TNoSuchForm", ctx);
    FAIL() << "loaded";
  } catch (const ui::EResNotFound& e) {
    EXPECT_EQ(e.Message(), L"Resource TNOSUCHFORM not found");
    EXPECT_STREQ(e.ClassName(), L"EResNotFound");
  }
}

}  // namespace

// Every enumerated and set property knows its names: a misspelt one is
// refused, never taken for some other value.
TEST(DescriptionLoader, AMisspeltEnumeratedOrSetValueIsAnInvalidPropertyValue) {
  const struct {
    const char* text;
    // Only the path differs between cases: F.Position must give "Error reading F.Position: Invalid
    // property value". The root is a form because Position and BorderIcons are read on it.
    const wchar_t* property;
  } cases[] = {
      {"TForm F { Position = poScreenCentre }", L"F.Position"},
      {"TForm F { BorderStyle = bsSizable }", L"F.BorderStyle"},
      {"TForm F { BorderIcons = [biSystemMenu, biMinimise] }", L"F.BorderIcons"},
      {"TForm F { TPanel P1 { BevelOuter = bvRasied } }", L"P1.BevelOuter"},
      {"TForm F { TPanel P1 { Align = alTopp } }", L"P1.Align"},
      {"TForm F { TPanel P1 { Color = clBtnFase } }", L"P1.Color"},
      {"TForm F { TEdit E1 { Font.Style = [fsBlod] } }", L"E1.Font.Style"},
      {"TForm F { TEdit E1 { Font.Color = clWindowTxt } }", L"E1.Font.Color"},
      {"TForm F { TEdit E1 { BorderStyle = bsSingel } }", L"E1.BorderStyle"},
      {"TForm F { TEdit E1 { Anchors = [akLeft, akTopp] } }", L"E1.Anchors"},
      {"TForm F { TScrollBox S1 { BorderStyle = bsNon } }", L"S1.BorderStyle"},
      {"TForm F { TComboBox C1 { Style = csDropDownLst } }", L"C1.Style"},
      {"TForm F { TBitBtn B1 { Kind = bkOk } }", L"B1.Kind"},
      {"TForm F { TOpenDialog D1 { Options = [ofFileMustExists] } }", L"D1.Options"},
  };
  for (const auto& c : cases) {
    ui::TForm form;
    ui::LoadContext ctx(form, nullptr);
    try {
      ui::LoadDescriptionText(form, L"TForm", c.text, ctx);
      ADD_FAILURE() << "loaded: " << c.text;
    } catch (const ui::EReadError& e) {
      EXPECT_EQ(e.Message(), std::wstring(L"Error reading ") + c.property + L": Invalid property value") << c.text;
    }
  }
}

namespace {

// A form class's fields bind to its description's components by name at
// creation; a name the description lacks, or a component of another kind,
// stops the creation instead of leaving a null field for later.
class THelpFields : public ui::TForm {
 public:
  // The derived classes below inherit this name, so all three forms use the description of TForm2
  // and their errors name it.
  const wchar_t* ClassName() const override { return L"TForm2"; }
  // The field is passed while it is still being initialised, so its value means nothing yet; its
  // declared type says which kind of component is wanted.
  ui::TLabel* Label1 = Field(L"Label1", Label1);
  ui::TBitBtn* BitBtn1 = Field(L"BitBtn1", BitBtn1);
};
class TMissingField : public THelpFields {
 public:
  // The description has no such component, while the two inherited fields do match, so this field
  // alone stops the creation.
  ui::TLabel* Label9 = Field(L"Label9", Label9);
};
class TWrongKind : public THelpFields {
 public:
  // The lookup goes by the string, not by the member's name, which is why the error speaks of
  // TForm2.BitBtn1 and not of Button.
  ui::TLabel* Button = Field(L"BitBtn1", Button);
};

// Each form lives in its own block and is destroyed before the next is created. A missing
// component and one of the wrong kind are told apart by exception type: EResNotFound for the
// first, EInvalidOperation for the second.
TEST(FormFields, BindByNameOrStopTheCreation) {
  {
    THelpFields form;
    form.Create();
    ASSERT_NE(form.Label1, nullptr);
    EXPECT_EQ(form.Label1, form.FindComponent(L"Label1"));
    EXPECT_EQ(form.BitBtn1, form.FindComponent(L"BitBtn1"));
  }
  {
    TMissingField form;
    try {
      form.Create();
      ADD_FAILURE() << "created without its Label9";
    } catch (const ui::EResNotFound& e) {
      EXPECT_EQ(e.Message(), L"Component Label9 not found in the window description of TForm2");
    }
  }
  {
    TWrongKind form;
    try {
      form.Create();
      ADD_FAILURE() << "a button bound to a label field";
    } catch (const ui::EInvalidOperation& e) {
      EXPECT_EQ(e.Message(), L"Field TForm2.BitBtn1 does not match the component BitBtn1 of kind TBitBtn");
    }
  }
}

}  // namespace
