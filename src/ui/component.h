// Components own what they create and are named, so window descriptions
// can refer to them; controls (control.h) build on them.
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/form_desc.h"

namespace ui {

class TObject {
 public:
  virtual ~TObject() = default;
  virtual const wchar_t* ClassName() const { return L"TObject"; }
};

using TNotifyEvent = std::function<void(TObject* sender)>;

class LoadContext;
class PropertyTable;

// Throws EReadError "Invalid property value", which the loader names.
[[noreturn]] void InvalidPropertyValue();

class TComponent : public TObject {
 public:
  TComponent() = default;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;
  ~TComponent() override;
  const wchar_t* ClassName() const override { return L"TComponent"; }

  const std::wstring& Name() const { return name_; }
  void SetName(std::wstring name) { name_ = std::move(name); }
  TComponent* Owner() const { return owner_; }

  // Takes ownership; owned components die with their owner, last first.
  TComponent* InsertComponent(std::unique_ptr<TComponent> component);
  // Gives an owned component back to the caller, who then owns it.
  std::unique_ptr<TComponent> RemoveComponent(TComponent* component);
  size_t ComponentCount() const { return components_.size(); }
  TComponent* Component(size_t i) const { return components_[i].get(); }
  TComponent* FindComponent(std::wstring_view name) const;

  // An observer is told, through Notification, when this component goes.
  void FreeNotification(TComponent* observer);
  void RemoveFreeNotification(TComponent* observer);
  virtual void Notification(TComponent* dying) { (void)dying; }

  // Window-description loading: the properties a description may set on
  // this kind of component, its base kinds' included.
  virtual const PropertyTable& Properties() const;
  // Adopts a component described inside this one's node; false if it cannot.
  virtual bool AddChild(TComponent* child) { (void)child; return false; }
  // Called once every property of the whole description has been set.
  virtual void Loaded() {}

 private:
  std::wstring name_;
  TComponent* owner_ = nullptr;
  std::vector<std::unique_ptr<TComponent>> components_;
  std::vector<TComponent*> observers_;
};

// How description coordinates, laid out for 96 dpi, grow on the screen
// (1/1 at 96 dpi): positions and sizes by one ratio, font heights by another.
struct TDesignScale {
  int ScaleMul = 1, ScaleDiv = 1, FontMul = 1, FontDiv = 1;
  int Scale(long long v) const;
  int ScaleFont(long long v) const;
};

// What loading a description needs besides the component itself: the
// form's handlers, the references to resolve once everything exists, and
// the screen's scale.
class LoadContext : public TDesignScale {
 public:
  using HandlerLookup = std::function<TNotifyEvent(std::wstring_view)>;
  LoadContext(TComponent& root, HandlerLookup handlers) : root_(root), handlers_(std::move(handlers)) {}

  // The named handler, or an exception naming the property.
  TNotifyEvent Handler(const TComponent& target, const std::wstring& property, const DescValue& value) const;
  // Resolves a component name after all components are created, for a
  // component of kind K; another kind is an invalid value.
  template <class K, class Assign>
  void Reference(const TComponent& target, const std::wstring& property, const DescValue& value, Assign assign) {
    AddReference(target, property, value, [assign](TComponent* c) {
      K* found = dynamic_cast<K*>(c);
      if (!found) InvalidPropertyValue();
      assign(found);
    });
  }
  void ResolveReferences();

 private:
  void AddReference(const TComponent& target, const std::wstring& property, const DescValue& value,
                    std::function<void(TComponent*)> assign);

  TComponent& root_;
  HandlerLookup handlers_;
  struct Pending {
    std::wstring targetName, property, name;
    std::function<void(TComponent*)> assign;
  };
  std::vector<Pending> pending_;
};

// The settable properties of one kind of component, by name, and the
// table of the kind it derives from, searched after its own.
class PropertyTable {
 public:
  PropertyTable(const PropertyTable&) = delete;
  PropertyTable& operator=(const PropertyTable&) = delete;
  // Sets the named property on target; false when no table has it.
  bool Set(TComponent& target, std::wstring_view name, const DescValue& value, LoadContext& ctx) const;

 protected:
  explicit PropertyTable(const PropertyTable* base) : base_(base) {}
  ~PropertyTable() = default;
  virtual bool SetOwn(TComponent& target, std::wstring_view name, const DescValue& value, LoadContext& ctx) const = 0;

 private:
  const PropertyTable* base_;
};

// The table of kind T: each setter gets the component as a T, which it
// is, since a kind's table is only searched for components of that kind.
template <class T>
class PropertyTableOf final : public PropertyTable {
 public:
  using Setter = void (*)(T& target, const DescValue& value, LoadContext& ctx);
  struct Entry {
    const wchar_t* name;
    Setter set;
  };
  PropertyTableOf(const PropertyTable* base, std::initializer_list<Entry> entries)
      : PropertyTable(base), entries_(entries) {}

 private:
  bool SetOwn(TComponent& target, std::wstring_view name, const DescValue& value, LoadContext& ctx) const override {
    for (const Entry& e : entries_)
      if (name == e.name) {
        e.set(static_cast<T&>(target), value, ctx);
        return true;
      }
    return false;
  }
  std::vector<Entry> entries_;
};

// Value readers for the setters; each throws EReadError "Invalid property
// value" on a wrong kind of value.
long long DescInt(const DescValue& v);
bool DescBool(const DescValue& v);
const std::wstring& DescString(const DescValue& v);
const std::wstring& DescIdent(const DescValue& v);
const std::vector<std::wstring>& DescSet(const DescValue& v);
std::vector<std::wstring> DescStrings(const DescValue& v);
// An identifier that must be one of the names given.
template <class E>
E DescEnum(const DescValue& v, std::initializer_list<std::pair<const wchar_t*, E>> names) {
  const std::wstring& ident = DescIdent(v);
  for (auto& n : names)
    if (ident == n.first) return n.second;
  InvalidPropertyValue();
}
// A set whose every member is one of the names given: their flags or'ed.
unsigned DescFlags(const DescValue& v, std::initializer_list<std::pair<const wchar_t*, unsigned>> names);
// A property kept in descriptions that this program does not act on: the
// value must still be a True or False.
template <class T>
void IgnoredBool(T&, const DescValue& v, LoadContext&) {
  DescBool(v);
}

}  // namespace ui
