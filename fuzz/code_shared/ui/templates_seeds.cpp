/*
 * Writes two interface template files as seeds, one with an entry in every table filled here and
 * one left at its defaults.
 */
#include <cstdint>
#include <vector>

#include "tools/cui/cui_writer.h"

std::vector<std::vector<uint8_t>> KstFuzzSeeds() {
  Kit::CuiFile file;
  file.names = {{5, "MainMenu", ""}, {-1, "", ""}, {6, "EMainTextID", ""}};
  file.sounds = {{1, "click.wav"}};
  file.gradients = {{3, 4, Kit::CuiColor::FromArgb(0xFF000000u), Kit::CuiColor::FromArgb(0xFFFFFFFFu)}};
  file.fonts = {{1, "Small", "small.jff"}};
  file.textures = {{2, "Buttons", "buttons.dds"}};
  // The image refers to texture 2 above, and the style below refers to image 9, so the numbers
  // have to change together.
  file.images = {{9, 2, 0, 0, 32, 16}};
  Kit::CuiStyle style;
  style.id = 4;
  style.name = "plain";
  style.font = 1;
  style.states = {{9, Kit::CuiColor::FromArgb(0xFF808080u), Kit::CuiColor::FromArgb(0xFF808080u), 0}};
  style.images = {{0, 9}};
  style.sounds = {{3, 1}};
  file.styles = {style};
  Kit::CuiLayout layout;
  layout.id = 5;
  Kit::CuiElement frame;
  frame.name = "frame";
  frame.kind = 0;
  frame.style = 4;
  Kit::CuiElement button;
  button.name = "ok";
  button.kind = 3;
  button.style = 4;
  button.sounds = {{0, 1}};
  // The button is copied into the frame, and the frame into the layout, so each must be complete
  // before this step.
  frame.children = {button};
  layout.elements = {frame};
  Kit::CuiLayout::Hotkey hotkey;
  hotkey.keys[0] = 48;
  layout.hotkeys = {hotkey};
  file.layouts = {layout};
  return {Kit::WriteCui(file), Kit::WriteCui(Kit::CuiFile())};
}
