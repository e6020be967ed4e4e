/*
 * Fills a root component from its description: the resource bytes are located, parsed into a node
 * tree, and turned into components made by factories looked up by class name. The root gets its
 * name and properties first, then its descendants are built depth first. References are resolved
 * only when the whole tree stands, and the Loaded calls come last. Any failure is thrown, which
 * leaves the root partly built if components had already been added.
 */
#include "ui/form_loader.h"

#include <windows.h>

#include <map>

#include "ui/control.h"
#include "ui/dialogs.h"
#include "ui/exceptions.h"
#include "ui/menus.h"
#include "ui/messages.h"
#include "ui/print_dialogs.h"
#include "ui/scroll_box.h"
#include "ui/std_controls.h"

namespace ui {

namespace {

// Built on first use, so a registration made during static initialisation already finds the
// standard classes in place.
std::map<std::wstring, ComponentFactory>& Registry() {
  static std::map<std::wstring, ComponentFactory> registry = [] {
    std::map<std::wstring, ComponentFactory> r;
    r[L"TPanel"] = [] { return std::make_unique<TPanel>(); };
    r[L"TLabel"] = [] { return std::make_unique<TLabel>(); };
    r[L"TComboBox"] = [] { return std::make_unique<TComboBox>(); };
    r[L"TEdit"] = [] { return std::make_unique<TEdit>(); };
    r[L"TListBox"] = [] { return std::make_unique<TListBox>(); };
    r[L"TBitBtn"] = [] { return std::make_unique<TBitBtn>(); };
    r[L"TScrollBox"] = [] { return std::make_unique<TScrollBox>(); };
    r[L"TMainMenu"] = [] { return std::make_unique<TMainMenu>(); };
    r[L"TMenuItem"] = [] { return std::make_unique<TMenuItem>(); };
    r[L"TOpenDialog"] = [] { return std::make_unique<TOpenDialog>(); };
    r[L"TFolderDialog"] = [] { return std::make_unique<TFolderDialog>(); };
    r[L"TPrintDialog"] = [] { return std::make_unique<TPrintDialog>(); };
    r[L"TPrinterSetupDialog"] = [] { return std::make_unique<TPrinterSetupDialog>(); };
    return r;
  }();
  return registry;
}

void ApplyProperties(TComponent& target, const DescNode& node, LoadContext& ctx) {
  const PropertyTable& table = target.Properties();
  for (const DescProperty& p : node.properties) {
    bool taken = false;
    try {
      taken = table.Set(target, p.name, p.value, ctx);
    } catch (const EReadError& e) {
      // A value reader knows neither the component nor the property.
      if (!e.Property().empty()) throw;
      throw EReadError(node.name, p.name, e.Message());
    }
    if (!taken) throw EReadError(node.name, p.name, msg::UnknownProperty);
  }
}

// Every component, however deep, is inserted into root, while parent only receives it as a child.
// Properties are applied before descending, so a component is configured before its own children
// are created.
void BuildChildren(TComponent& root, TComponent& parent, const DescNode& node, LoadContext& ctx) {
  for (const DescNode& child : node.children) {
    auto it = Registry().find(child.className);
    if (it == Registry().end()) throw EFilerError(msg::UnknownClass, {child.className});
    TComponent* c = root.InsertComponent(it->second());
    c->SetName(child.name);
    if (!parent.AddChild(c)) throw EFilerError(msg::MisplacedComponent, {child.name, child.className, node.name});
    ApplyProperties(*c, child, ctx);
    BuildChildren(root, *c, child, ctx);
  }
}

void CallLoaded(TComponent& root) {
  root.Loaded();
  // A flat loop reaches nested components too, since BuildChildren inserts them all into root. The
  // count is read again on each round.
  for (size_t i = 0; i < root.ComponentCount(); ++i) root.Component(i)->Loaded();
}

std::wstring Upper(std::wstring s) {
  for (auto& ch : s) ch = static_cast<wchar_t>(towupper(ch));
  return s;
}

}  // namespace

void RegisterComponentClass(const std::wstring& className, ComponentFactory factory) {
  // Registering a name again replaces its factory, including that of a standard class.
  Registry()[className] = std::move(factory);
}

void LoadDescriptionText(TComponent& root, const std::wstring& className, std::string_view utf8, LoadContext& ctx) {
  DescNode node;
  try {
    node = ParseDescription(utf8);
  } catch (const DescSyntaxError& e) {
    std::string what = e.what();
    // Widening byte by byte works because the parser's messages are pure ASCII.
    throw EFilerError(msg::DescriptionInvalid, {className, std::wstring(what.begin(), what.end())});
  }
  // The root object already exists, so its description must be for the same class; a TForm2 node
  // is refused for TForm1.
  if (node.className != className) throw EFilerError(msg::DescriptionInvalid, {className, node.className});
  root.SetName(node.name);
  ApplyProperties(root, node, ctx);
  BuildChildren(root, root, node, ctx);
  // Has to wait for the full tree, as a property may name a component described further down.
  ctx.ResolveReferences();
  CallLoaded(root);
}

void LoadDescription(TComponent& root, const std::wstring& className, LoadContext& ctx) {
  std::wstring resName = Upper(className);
  HMODULE module = GetModuleHandleW(nullptr);
  HRSRC res = FindResourceW(module, resName.c_str(), MAKEINTRESOURCEW(10) /* RT_RCDATA */);
  HGLOBAL data = res ? LoadResource(module, res) : nullptr;
  const void* bytes = data ? LockResource(data) : nullptr;
  // A failure at any of the three steps above leaves bytes null and ends here.
  if (!bytes) throw EResNotFound(msg::ResNotFound, {resName});
  // The length comes from the resource itself, as its data need not end in a zero. The view refers
  // to the module's own memory, without a copy.
  LoadDescriptionText(root, className,
                      std::string_view(static_cast<const char*>(bytes), SizeofResource(module, res)), ctx);
}

}  // namespace ui
