#include "tools/book/source_fields.h"

namespace book {

using E = viewer::container::ChapterEntry;

const std::vector<FieldRule>& EntryFields() {
  static const std::vector<FieldRule> fields = {
      {"background", {{nullptr, &E::background, 0, 255, false}}, "background chapter number"},
      {"frame",
       {{&E::frameTop, nullptr, 0, 25, false},
        {&E::frameLeft, nullptr, 0, 80, false},
        {&E::frameBottom, nullptr, 1, 26, false},
        {&E::frameRight, nullptr, 1, 81, false}},
       "frame top row, left column, bottom row, right column"},
      {"frame-style", {{nullptr, &E::frameStyle, 0, 8, false}}, "frame style, 0 for none"},
      {"shadow", {{nullptr, &E::shadow, 0, 1, false}}, "drop shadow"},
      {"colours",
       {{&E::upperAttribute, nullptr, 0, 255, true},
        {&E::lowerAttribute, nullptr, 0, 255, true},
        {&E::textAttribute, nullptr, 0, 255, true}},
       "upper edge, lower edge and text attributes"},
      {"link-colours",
       {{&E::selectedLinkAttribute, nullptr, 0, 255, true},
        {&E::linkAttribute, nullptr, 0, 255, true}},
       "selected link and link attributes"},
      {"link-chars",
       {{&E::linkOpen, nullptr, 1, 255, true}, {&E::linkClose, nullptr, 1, 255, true}},
       "link opening and closing characters"},
      {"markers", {{nullptr, &E::showLinkMarkers, 0, 1, false}}, "link markers visible"},
      {"print", {{&E::printAllowed, nullptr, 0, 1, false}}, "printing allowed"},
      {"status",
       {{&E::statusRow, nullptr, 0, 25, false},
        {&E::statusColumn, nullptr, 0, 80, false},
        {&E::statusAttribute, nullptr, 0, 255, true}},
       "position indicator row (0 none), column, attribute"},
      {"title",
       {{&E::titleRow, nullptr, 0, 25, false},
        {&E::titleColumn, nullptr, 0, 80, false},
        {&E::titleAttribute, nullptr, 0, 255, true}},
       "title row (0 none), column, attribute"},
      {"reserved", {{nullptr, &E::reserved, 0, 255, false}}, "the entry's unused byte"},
  };
  return fields;
}

}  // namespace book
