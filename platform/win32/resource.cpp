/*
 * Keeps a process-wide table of named data blocks and serves them through the Windows resource
 * calls. Registration fills the table, FindResourceA searches it under the same lock, and the
 * handle it returns is the address of the table entry. The remaining calls read size and data
 * straight from that entry without locking.
 */
#include "platform/win32/resource.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Type and name are copied, but data only points at the registrant's bytes.
struct Win32Resource {
  std::string type;
  std::string name;
  const void* data = nullptr;
  DWORD size = 0;
};

namespace win32_resource {

std::mutex g_lock;
// Entries are allocated one by one so that handles already given out stay valid when the vector
// grows.
std::vector<std::unique_ptr<Win32Resource>> g_resources;

bool SameText(const std::string& a, LPCSTR b) {
  const size_t length = std::char_traits<char>::length(b);
  if (a.size() != length) return false;
  for (size_t i = 0; i < length; ++i) {
    // The casts matter: tolower is undefined for negative char values.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

}  // namespace win32_resource

void Win32RegisterResource(LPCSTR type, LPCSTR name, const void* data, DWORD size) {
  // Numbered resources are not carried.
  if (type == nullptr || name == nullptr || IS_INTRESOURCE(type) || IS_INTRESOURCE(name)) return;
  std::lock_guard<std::mutex> guard(win32_resource::g_lock);
  for (auto& resource : win32_resource::g_resources) {
    if (win32_resource::SameText(resource->type, type) && win32_resource::SameText(resource->name, name)) {
      // The entry is updated in place, so a handle found earlier now leads to the new block.
      resource->data = data;
      resource->size = size;
      return;
    }
  }
  auto made = std::make_unique<Win32Resource>();
  made->type = type;
  made->name = name;
  made->data = data;
  made->size = size;
  win32_resource::g_resources.push_back(std::move(made));
}

void Win32ClearResources() {
  std::lock_guard<std::mutex> guard(win32_resource::g_lock);
  // This frees the entries, so no handle found earlier may be used afterwards.
  win32_resource::g_resources.clear();
}

HRSRC FindResourceA(HINSTANCE module, LPCSTR name, LPCSTR type) {
  // Numbered names must be turned away before the comparison, because they are small integers in a
  // pointer and not readable text.
  if (module != nullptr || name == nullptr || type == nullptr || IS_INTRESOURCE(type) || IS_INTRESOURCE(name)) {
    return nullptr;
  }
  std::lock_guard<std::mutex> guard(win32_resource::g_lock);
  for (const auto& resource : win32_resource::g_resources) {
    if (win32_resource::SameText(resource->type, type) && win32_resource::SameText(resource->name, name)) {
      return resource.get();
    }
  }
  return nullptr;
}

// Nothing needs loading: both handle types are the same pointer, passed on as it is.
HGLOBAL LoadResource(HINSTANCE, HRSRC resource) { return resource; }

DWORD SizeofResource(HINSTANCE, HRSRC resource) { return resource != nullptr ? resource->size : 0; }

const void* LockResource(HGLOBAL resource) { return resource != nullptr ? resource->data : nullptr; }
