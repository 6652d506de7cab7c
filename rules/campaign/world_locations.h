#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/math/vector2.h"
#include "rules/campaign/file_object.h"

namespace Logic::KS {

class CNetwork;
class CWorldEventLog;
class CWorldObjectLocation;

// A note about an entry of "locations.txt" that was skipped or read only in
// part.
struct CLocationFileIssue {
  int32_t line = 0;
  std::string message;
};

// Every location of the strategic map, created from "locations.txt" and
// found by number, sector, point, nearness, radius and owner. Saved as the
// record `wloc`, version 1: the count, then per location its number and its
// complete record.
class CWorldLocations : public CFileObject {
 public:
  using CLocationMap = std::map<int32_t, std::unique_ptr<CWorldObjectLocation>>;

  // Any function kind, for CountLocations.
  static constexpr int32_t kAnyFunction = 21;

  // `text` is the whole "locations.txt". The event log and the achievements
  // interface are the world's and outlive the locations.
  CWorldLocations(const std::string& text, CWorldEventLog* eventLog, CNetwork* achievements,
                  std::vector<CLocationFileIssue>* issues = nullptr);
  ~CWorldLocations() override;

  const CLocationMap& GetLocations() const { return m_locations; }
  CWorldObjectLocation* GetLocation(int32_t number) const;
  std::vector<CWorldObjectLocation*> GetLocationsInSector(int32_t sectorNumber) const;
  CWorldObjectLocation* GetLocationAt(const CMatVector2& point) const;
  CWorldObjectLocation* FindNearestLocation(const CMatVector2& point, bool citiesOnly) const;
  std::vector<CWorldObjectLocation*> GetLocationsInRadius(const CMatVector2& point, float radius) const;
  int32_t CountCityLocations(int32_t side) const;
  int32_t CountLocations(int32_t side, int32_t function) const;

 protected:
  bool LoadBody(CBaseStreamIn& stream, uint16_t version) override;
  bool SaveBody(CBaseStreamOut& stream) override;

 private:
  CLocationMap m_locations;
};

// The function kind of a word of the "Function" key (any case), or -1.
int32_t LookupLocationFunction(const std::string& word);

}  // namespace Logic::KS
