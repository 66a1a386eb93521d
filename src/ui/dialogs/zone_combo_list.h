#pragma once

#include "ui/widgets/skinned_combo_box.h"
#include "core/platform/host_zone.h"
#include "core/timezone/zone_list_box.h"
#include "core/timezone/zone_time.h"

namespace vantorel {

// A skinned combo box seen as the zone module's list, where a zone list is filled: the
// control itself knows nothing of zones.
class ZoneComboList final : public ZoneListBox {
 public:
  explicit ZoneComboList(SkinnedComboBox& combo) : m_combo(combo) {}
  int Count() const override { return m_combo.count(); }
  void Clear() override { m_combo.clear(); }
  void Append(std::string_view text, int32_t value) override { m_combo.addItem(Text(text), value); }
  void Insert(int index, std::string_view text, int32_t value) override {
    m_combo.insertItem(index, Text(text), value);
  }
  void Remove(int index) override { m_combo.removeItem(index); }
  void Select(int index) override { m_combo.setCurrentIndex(index); }

 private:
  static QString Text(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  }

  SkinnedComboBox& m_combo;
};

// Fills a zone combo in that language, or relabels a filled one in place. A relabel keeps the
// row the user has picked by now, not the one the dialog opened with.
inline void FillZoneCombo(SkinnedComboBox& combo, Language language, int* selected,
                          const platform::HostZone& host) {
  if (combo.count() > 0) *selected = combo.currentIndex();
  ZoneComboList zones(combo);
  FillZoneList(zones, language, selected, host);
}

}  // namespace vantorel
