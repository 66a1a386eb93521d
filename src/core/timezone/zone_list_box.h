#pragma once

#include <cstdint>
#include <string_view>

namespace vantorel {

// The few list operations that filling a zone list needs; the skinned combo box implements
// them, tests use a plain list.
class ZoneListBox {
 public:
  virtual ~ZoneListBox() = default;
  virtual int Count() const = 0;
  virtual void Clear() = 0;
  // A row with its text and its value (the zone's hours from UTC, in hundredths).
  virtual void Append(std::string_view text, int32_t value) = 0;
  virtual void Insert(int index, std::string_view text, int32_t value) = 0;
  virtual void Remove(int index) = 0;
  virtual void Select(int index) = 0;
};

}  // namespace vantorel
