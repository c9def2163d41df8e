/*
 * Ties each key of the book source to the entry fields it sets, together with a hexadecimal flag
 * and a phrase that error messages quote. The order of the rules is the order in which the
 * formatter writes them. The order of the parts is the order of the numbers after the key.
 */
#include "tools/book/source_fields.h"

namespace book {

using F = viewer::container::EntryField;

const std::vector<FieldRule>& EntryFields() {
  // Built on the first call and kept for the whole run, so a reference to a rule stays valid. With
  // the frame rule, "frame: 2 1 24 80" sets top 2, left 1, bottom 24 and right 80.
  static const std::vector<FieldRule> fields = {
      {"background", {{F::background}}, "background chapter number"},
      {"frame",
       {{F::frameTop}, {F::frameLeft}, {F::frameBottom}, {F::frameRight}},
       "frame top row, left column, bottom row, right column"},
      {"frame-style", {{F::frameStyle}}, "frame style, 0 for none"},
      {"shadow", {{F::shadow}}, "drop shadow"},
      {"colours",
       {{F::upperAttribute, true}, {F::lowerAttribute, true}, {F::textAttribute, true}},
       "upper edge, lower edge and text attributes"},
      {"link-colours",
       {{F::selectedLinkAttribute, true}, {F::linkAttribute, true}},
       "selected link and link attributes"},
      {"link-chars",
       {{F::linkOpen, true}, {F::linkClose, true}},
       "link opening and closing characters"},
      {"markers", {{F::showLinkMarkers}}, "link markers visible"},
      {"print", {{F::printAllowed}}, "printing allowed"},
      {"status",
       {{F::statusRow}, {F::statusColumn}, {F::statusAttribute, true}},
       "position indicator row (0 none), column, attribute"},
      {"title",
       {{F::titleRow}, {F::titleColumn}, {F::titleAttribute, true}},
       "title row (0 none), column, attribute"},
      {"reserved", {{F::reserved}}, "the entry's unused byte"},
  };
  return fields;
}

}  // namespace book
