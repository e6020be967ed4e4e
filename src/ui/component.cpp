#include "component.h"

#include <algorithm>

#include "exceptions.h"
#include "messages.h"

namespace ui {

TComponent::~TComponent() {
  while (!components_.empty()) components_.pop_back();
  // Copy: an observer may unsubscribe while being told.
  auto observers = observers_;
  for (TComponent* o : observers) o->Notification(this);
}

TComponent* TComponent::InsertComponent(std::unique_ptr<TComponent> component) {
  component->owner_ = this;
  components_.push_back(std::move(component));
  return components_.back().get();
}

std::unique_ptr<TComponent> TComponent::RemoveComponent(TComponent* component) {
  auto it = std::find_if(components_.begin(), components_.end(), [&](auto& c) { return c.get() == component; });
  if (it == components_.end()) return nullptr;
  std::unique_ptr<TComponent> out = std::move(*it);
  components_.erase(it);
  out->owner_ = nullptr;
  return out;
}

TComponent* TComponent::FindComponent(std::wstring_view name) const {
  for (auto& c : components_)
    if (!name.empty() && _wcsicmp(c->Name().c_str(), std::wstring(name).c_str()) == 0) return c.get();
  return nullptr;
}

void TComponent::FreeNotification(TComponent* observer) {
  if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end()) observers_.push_back(observer);
}

void TComponent::RemoveFreeNotification(TComponent* observer) {
  observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

bool TComponent::SetProperty(const std::wstring& name, const DescValue& value, LoadContext& ctx) {
  (void)ctx;
  if (name == L"Name") {
    name_ = DescString(value);
    return true;
  }
  return false;
}

namespace {
[[noreturn]] void BadValue() { throw EReadError(L"Invalid property value"); }
}  // namespace

long long DescInt(const DescValue& v) {
  if (v.type != DescValue::Type::Int) BadValue();
  return v.intValue;
}

bool DescBool(const DescValue& v) {
  if (v.type == DescValue::Type::Ident) {
    if (v.text == L"True") return true;
    if (v.text == L"False") return false;
  }
  BadValue();
}

const std::wstring& DescString(const DescValue& v) {
  if (v.type != DescValue::Type::String) BadValue();
  return v.text;
}

const std::wstring& DescIdent(const DescValue& v) {
  if (v.type != DescValue::Type::Ident) BadValue();
  return v.text;
}

const std::vector<std::wstring>& DescSet(const DescValue& v) {
  if (v.type != DescValue::Type::Set) BadValue();
  return v.set;
}

std::vector<std::wstring> DescStrings(const DescValue& v) {
  if (v.type != DescValue::Type::List) BadValue();
  std::vector<std::wstring> out;
  for (auto& item : v.list) out.push_back(DescString(item));
  return out;
}

TNotifyEvent LoadContext::Handler(const TComponent& target, const std::wstring& property,
                                  const DescValue& value) const {
  const std::wstring& name = DescIdent(value);
  TNotifyEvent ev = handlers_ ? handlers_(name) : TNotifyEvent{};
  if (!ev) throw EReadError(msg::UnknownHandler, {target.Name(), property, name});
  return ev;
}

void LoadContext::Reference(const TComponent& target, const std::wstring& property, const DescValue& value,
                            std::function<void(TComponent*)> assign) {
  pending_.push_back({target.Name(), property, DescIdent(value), std::move(assign)});
}

void LoadContext::ResolveReferences() {
  for (auto& p : pending_) {
    TComponent* c = root_.FindComponent(p.name);
    if (!c) throw EReadError(msg::UnknownComponent, {p.targetName, p.property, p.name});
    p.assign(c);
  }
  pending_.clear();
}

int LoadContext::Scale(long long v) const { return static_cast<int>(v * ScaleMul / ScaleDiv); }
int LoadContext::ScaleFont(long long v) const { return static_cast<int>(v * FontMul / FontDiv); }

}  // namespace ui
