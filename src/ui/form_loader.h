// Building components from a window description: the registry of kinds
// and the loader that walks a description resource.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ui/component.h"

namespace ui {

using ComponentFactory = std::function<std::unique_ptr<TComponent>()>;

// Component classes are registered by name once per process; the standard ones
// (panels, labels, menus...) are there from the start.
void RegisterComponentClass(const std::wstring& className, ComponentFactory factory);
template <class T>
void RegisterComponentClass(const std::wstring& className) {
  RegisterComponentClass(className, [] { return std::make_unique<T>(); });
}

// Reads the RCDATA resource named after the root's class (upper case)
// and builds its components into root.
void LoadDescription(TComponent& root, const std::wstring& className, LoadContext& ctx);
// The same from text already in memory (tests).
void LoadDescriptionText(TComponent& root, const std::wstring& className, std::string_view utf8, LoadContext& ctx);

}  // namespace ui
