#include "client/interface/character_stats.h"

namespace character_stats {

struct CTraitTexts {
  int32_t trait;
  int32_t name;
  int32_t description;
};

// Searched in order up to the closing row.
constexpr CTraitTexts kTraitTexts[] = {
    {0, 746, 644},  {1, 747, 645},  {2, 748, 646},  {3, 749, 647},  {4, 750, 648},  {5, 751, 649},
    {6, 752, 650},  {7, 753, 651},  {8, 754, 652},  {9, 755, 653},  {10, 756, 654}, {11, 757, 655},
    {12, 758, 656}, {13, 759, 657}, {14, 760, 658}, {15, 761, 659}, {16, 762, 660}, {17, 763, 661},
    {18, 764, 662}, {19, 765, 663}, {20, 766, 664}, {21, 767, 665}, {22, 772, 670}, {23, 780, 678},
    {24, 781, 679}, {25, 773, 671}, {26, 775, 673}, {27, 771, 669}, {28, 768, 666}, {29, 769, 667},
    {30, 777, 675}, {31, 770, 668}, {32, 774, 672}, {33, 776, 674}, {34, 778, 676}, {35, 779, 677},
    {-1, 1360, 1296},
};

const CTraitTexts& Find(int32_t trait) {
  const CTraitTexts* row = kTraitTexts;
  while (row->trait != -1 && row->trait != trait) ++row;
  return *row;
}

}  // namespace character_stats

namespace Client::Interface {

int32_t GetTraitNameTextId(int32_t trait) { return character_stats::Find(trait).name; }
int32_t GetTraitDescriptionTextId(int32_t trait) { return character_stats::Find(trait).description; }

}  // namespace Client::Interface
