/*
 * Updates the leaderboard downloaders still in use and creates new ones for callers.
 */
#include "code_shared/network/leaderboard_manager_win32.h"

namespace Network {
namespace Leaderboard {

void CManager::Update(float timeStep) {
  for (size_t i = 0; i < m_downloaders.size();) {
    auto* downloader = static_cast<CDownloader*>(m_downloaders[i].Get());
    // One owner is the list itself; without another, the entry is dropped. The index then stays,
    // as the next entry takes its place.
    if (downloader != nullptr && downloader->GetOwnerCount() > 1) {
      downloader->Update(timeStep);
      ++i;
    } else {
      EraseHandle(m_downloaders, i);
    }
  }
}

int32_t CManagerWin32::CreateDownloader(float parameter, CBaseOrphanableHandle& handle) {
  handle = CBaseOrphanableHandle(new CDownloaderWin32(parameter));
  return 0;
}

}  // namespace Leaderboard
}  // namespace Network
