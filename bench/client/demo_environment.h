#pragma once
// What the client's benchmarks run in: the built demo's folder as the
// working folder with its packages mounted, fresh settings without the
// intro in a folder of their own, and the OpenGL display device (headless).
// The including program defines KST_BENCH_DEMO_DIR. The device, the mounted
// packages and the settings are the process's own, so one environment lives
// at a time: a benchmark takes its environment through
// SharedDemoEnvironment, which ends the one an earlier benchmark made.

#include <stdlib.h>

#include <cstdlib>

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

#include "client/content_packages.h"
#include "client/registry_key.h"
#include "code_shared/display/main.h"
#include "code_shared/fs/package_key.h"
#include "platform/d3d9/gl/gl_direct3d.h"

struct CDemoBenchEnvironment {
  CDemoBenchEnvironment(int32_t width, int32_t height) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("EGL_PLATFORM", "surfaceless", 0);
    char pattern[] = "/tmp/kst-bench-client-XXXXXX";
    root = mkdtemp(pattern);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    std::filesystem::create_directories(root / "user");
    RegistryKey key;
    key.Open("Kestrano\\gamesettings");
    key.WriteDword("disable_intro", 1);
    key.Close();
    std::filesystem::current_path(KST_BENCH_DEMO_DIR);
    packages.Mount(std::filesystem::current_path().string() + "/", kFsDefaultPackageKey);
    SetDirect3DFactory(GlDirect3DCreate9);
    CDspDisplaySettings settings;
    settings.width = width;
    settings.height = height;
    ready = CreateDspMain(0, nullptr, nullptr, false) && CDspMain::Instance->CreateDevice(settings);
  }
  virtual ~CDemoBenchEnvironment() {
    DestroyDspMain();
    SetDirect3DFactory(nullptr);
    packages.Release();
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
  CDemoBenchEnvironment(const CDemoBenchEnvironment&) = delete;
  CDemoBenchEnvironment& operator=(const CDemoBenchEnvironment&) = delete;

  std::string UserFolder() const { return (root / "user").string() + "/"; }

  std::filesystem::path root;
  Client::CContentPackages packages;
  bool ready = false;
};

// The environment of that kind, made on first use and kept for the
// benchmarks after it; one of another kind ends first. The last one ends at
// exit, before the process-wide parts its making started.
inline CDemoBenchEnvironment*& CurrentDemoEnvironment() {
  static CDemoBenchEnvironment* current = nullptr;
  return current;
}

inline void EndDemoEnvironment() {
  delete CurrentDemoEnvironment();
  CurrentDemoEnvironment() = nullptr;
}

template <class Environment>
Environment& SharedDemoEnvironment() {
  if (auto* same = dynamic_cast<Environment*>(CurrentDemoEnvironment())) return *same;
  EndDemoEnvironment();
  auto* made = new Environment();
  CurrentDemoEnvironment() = made;
  std::atexit(EndDemoEnvironment);
  return *made;
}
