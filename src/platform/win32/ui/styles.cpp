// platform/ui/styles.h until the Win32 interface layer has windows: the chosen look is kept
// (there is no window of ours to give it to yet, as on Linux without a display), and there
// are no sample pictures.
#include "platform/ui/styles.h"

#include <optional>
#include <stdexcept>

namespace kru {

namespace {

std::optional<TStyleLook> Chosen;

}  // namespace

void ApplyStyleLook(const TStyleLook* look) {
  Chosen = look != nullptr ? std::optional<TStyleLook>(*look) : std::nullopt;
}

void PrepareWindowForStyle(TNativeWindow /*window*/) {}

std::string RenderStylePreviewPng(const TStyleLook& /*look*/, const std::string& /*caption*/,
                                  int /*width*/, int /*height*/) {
  throw std::runtime_error("Style pictures are not drawn on Windows yet");
}

}  // namespace kru
