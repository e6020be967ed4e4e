/*
 * Keeps the tree of owned, named components and applies window descriptions to them. Setting a
 * property walks a chain of tables from the component's own kind to its bases, and the setter
 * reads its value through the Desc functions, which throw on a wrong kind. Handler names are
 * looked up at once, but a reference to another component is queued until ResolveReferences, since
 * its target may not exist yet.
 */
#include "ui/component.h"

#include <algorithm>

#include "ui/exceptions.h"
#include "ui/messages.h"

namespace ui {

TComponent::~TComponent() {
  while (!components_.empty()) components_.pop_back();
  // Copy: an observer may unsubscribe while being told.
  auto observers = observers_;
  // Only the TComponent part is still alive here: an observer can compare the pointer, but a
  // dynamic_cast to a derived kind gives null.
  for (TComponent* o : observers) o->Notification(this);
}

TComponent* TComponent::InsertComponent(std::unique_ptr<TComponent> component) {
  component->owner_ = this;
  components_.push_back(std::move(component));
  return components_.back().get();
}

// Answers null, and changes nothing, when the component is not owned here.
std::unique_ptr<TComponent> TComponent::RemoveComponent(TComponent* component) {
  auto it = std::find_if(components_.begin(), components_.end(), [&](auto& c) { return c.get() == component; });
  if (it == components_.end()) return nullptr;
  std::unique_ptr<TComponent> out = std::move(*it);
  components_.erase(it);
  out->owner_ = nullptr;
  return out;
}

// Looks at directly owned components only, ignoring case. An empty name finds nothing, so unnamed
// components never match.
TComponent* TComponent::FindComponent(std::wstring_view name) const {
  for (auto& c : components_)
    if (!name.empty() && _wcsicmp(c->Name().c_str(), std::wstring(name).c_str()) == 0) return c.get();
  return nullptr;
}

// A second subscription adds nothing, so one removal is enough to end it.
void TComponent::FreeNotification(TComponent* observer) {
  if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end()) observers_.push_back(observer);
}

void TComponent::RemoveFreeNotification(TComponent* observer) {
  observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

const PropertyTable& TComponent::Properties() const {
  static const PropertyTableOf<TComponent> table(
      nullptr, {{L"Name", [](TComponent& c, const DescValue& v, LoadContext&) { c.name_ = DescString(v); }}});
  return table;
}

// The first table with the name wins, so a derived kind's entry hides its base's. A bad value
// throws; false means only an unknown name.
bool PropertyTable::Set(TComponent& target, std::wstring_view name, const DescValue& value, LoadContext& ctx) const {
  for (const PropertyTable* t = this; t; t = t->base_)
    if (t->SetOwn(target, name, value, ctx)) return true;
  return false;
}

void InvalidPropertyValue() { throw EReadError(msg::InvalidPropertyValue); }

long long DescInt(const DescValue& v) {
  if (v.type != DescValue::Type::Int) InvalidPropertyValue();
  return v.intValue;
}

bool DescBool(const DescValue& v) {
  if (v.type == DescValue::Type::Ident) {
    if (v.text == L"True") return true;
    if (v.text == L"False") return false;
  }
  InvalidPropertyValue();
}

// The reference points into v and is good only while v lives; the same goes for DescIdent and
// DescSet.
const std::wstring& DescString(const DescValue& v) {
  if (v.type != DescValue::Type::String) InvalidPropertyValue();
  return v.text;
}

const std::wstring& DescIdent(const DescValue& v) {
  if (v.type != DescValue::Type::Ident) InvalidPropertyValue();
  return v.text;
}

const std::vector<std::wstring>& DescSet(const DescValue& v) {
  if (v.type != DescValue::Type::Set) InvalidPropertyValue();
  return v.set;
}

std::vector<std::wstring> DescStrings(const DescValue& v) {
  if (v.type != DescValue::Type::List) InvalidPropertyValue();
  std::vector<std::wstring> out;
  for (auto& item : v.list) out.push_back(DescString(item));
  return out;
}

// An empty set gives 0, and a member outside the names throws. Names must match in case.
unsigned DescFlags(const DescValue& v, std::initializer_list<std::pair<const wchar_t*, unsigned>> names) {
  unsigned flags = 0;
  for (const std::wstring& member : DescSet(v)) {
    auto it = std::find_if(names.begin(), names.end(), [&](auto& n) { return member == n.first; });
    if (it == names.end()) InvalidPropertyValue();
    flags |= it->second;
  }
  return flags;
}

TNotifyEvent LoadContext::Handler(const TComponent& target, const std::wstring& property,
                                  const DescValue& value) const {
  const std::wstring& name = DescIdent(value);
  TNotifyEvent ev = handlers_ ? handlers_(name) : TNotifyEvent{};
  if (!ev) throw EReadError(target.Name(), property, Format(msg::UnknownHandler, {name}));
  return ev;
}

void LoadContext::AddReference(const TComponent& target, const std::wstring& property, const DescValue& value,
                               std::function<void(TComponent*)> assign) {
  // A value that is no identifier throws here, before anything is queued.
  pending_.push_back({target.Name(), property, DescIdent(value), std::move(assign)});
}

// Call it once the root owns every component the description names; references are assigned in the
// order they were added.
void LoadContext::ResolveReferences() {
  for (auto& p : pending_) {
    TComponent* c = root_.FindComponent(p.name);
    if (!c) throw EReadError(p.targetName, p.property, Format(msg::UnknownComponent, {p.name}));
    p.assign(c);
  }
  pending_.clear();
}

// Multiplying first keeps the fraction until the end: at 5/4, 10 becomes 50/4 = 12, cut toward
// zero.
int TDesignScale::Scale(long long v) const { return static_cast<int>(v * ScaleMul / ScaleDiv); }
int TDesignScale::ScaleFont(long long v) const { return static_cast<int>(v * FontMul / FontDiv); }

}  // namespace ui
