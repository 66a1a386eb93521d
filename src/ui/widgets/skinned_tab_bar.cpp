/*
 * Three tabs drawn from one colour-keyed strip of nine equal cells; the selected and hovered tabs
 * are tracked for painting and for accessibility. SetBitmap derives the cell size from the strip
 * and sizes the bar to three cells, and paintEvent draws each tab from the cell TabCell picks for
 * its state. Mouse moves update the hover, and a left press goes through Choose, which moves the
 * selection and emits selectionChanged; SetCurrentTab moves it without emitting. AccessibleTabList
 * registers one AccessibleTab per tab and answers for them as its children.
 */
#include "ui/widgets/skinned_tab_bar.h"

#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include "core/skin/skin_geometry.h"
#include "ui/widgets/skin_image.h"

namespace vantorel {
namespace {
constexpr int kCells = 9;
}

SkinnedTabBar::SkinnedTabBar(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
}

bool SkinnedTabBar::SetBitmap(int resourceId, QRgb transparent) {
  QImage strip = LoadKeyedSkin(resourceId, transparent);
  if (strip.isNull()) return false;
  m_strip = std::move(strip);
  // This is integer division: a strip 300 logical pixels wide gives cells of 33, and its last 3
  // columns are never drawn.
  m_cellWidth = LogicalSize(m_strip).width() / kCells;
  m_cellHeight = LogicalSize(m_strip).height();
  resize(m_cellWidth * kTabs, m_cellHeight);
  update();
  return true;
}

void SkinnedTabBar::SetCurrentTab(int tab) {
  // An out-of-range tab is ignored, which keeps the accessible child lookups below within 0 to 2.
  if (tab < 0 || tab >= kTabs) return;
  const int was = m_selected;
  m_selected = tab;
  if (m_hovered == tab) m_hovered = -1;  // the selected tab never shows hover
  update();
  // Accessibility hears only of a real change, and only while a client is active. Both the tab
  // that lost the selection and the tab that gained it get a state-change event.
  if (was == tab || !QAccessible::isActive()) return;
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(this);
  for (const int changed : {was, tab}) {
    QAccessible::State selected;
    selected.selected = true;
    QAccessibleStateChangeEvent event(list->child(changed), selected);
    QAccessible::updateAccessibility(&event);
  }
}

void SkinnedTabBar::Choose(int tab) {
  // Choosing the current tab, or any tab while the bar is disabled, neither repaints nor emits, so
  // selectionChanged fires only on a change.
  if (tab < 0 || tab >= kTabs || tab == m_selected || !isEnabled()) return;
  SetCurrentTab(tab);
  emit selectionChanged(tab);
}

int SkinnedTabBar::CellOf(int tab) const {
  return TabCell(tab, tab == m_selected, tab == m_hovered);
}

int SkinnedTabBar::TabAt(QPoint point) const {
  // These points hit no tab: any point above, below or left of the strip, any point before a
  // bitmap sets the cell width, and any x past the third cell.
  if (m_cellWidth <= 0 || point.y() < 0 || point.y() >= m_cellHeight || point.x() < 0) return -1;
  const int tab = point.x() / m_cellWidth;
  return tab < kTabs ? tab : -1;
}

void SkinnedTabBar::paintEvent(QPaintEvent*) {
  if (m_strip.isNull()) return;
  QPainter painter(this);
  for (int tab = 0; tab < kTabs; ++tab) {
    painter.drawImage(
        QPoint(m_cellWidth * tab, 0), m_strip,
        ToPixels(m_strip, QRect(m_cellWidth * CellOf(tab), 0, m_cellWidth, m_cellHeight)));
  }
}

void SkinnedTabBar::mouseMoveEvent(QMouseEvent* event) {
  int tab = TabAt(event->position().toPoint());
  // Hover over the selected tab is dropped, as SetCurrentTab does, so that tab keeps its selected
  // cell.
  if (tab == m_selected) tab = -1;
  if (tab != m_hovered) {
    m_hovered = tab;
    update();
  }
}

void SkinnedTabBar::leaveEvent(QEvent*) {
  m_hovered = -1;
  update();
}

void SkinnedTabBar::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) Choose(TabAt(event->position().toPoint()));
}

namespace {

// One tab of the strip: not a widget of its own, so it answers through its list.
class AccessibleTab : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  AccessibleTab(SkinnedTabBar* tabs, int tab) : m_tabs(tabs), m_tab(tab) {}

  // Each tab holds its bar through a QPointer, so once the bar is destroyed the tab reports itself
  // invalid and answers with empty values.
  bool isValid() const override { return !m_tabs.isNull(); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return m_tabs ? m_tabs->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override {
    return QAccessible::queryAccessibleInterface(m_tabs.data());
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QString text(QAccessible::Text t) const override {
    return t == QAccessible::Name && m_tabs ? m_tabs->TabName(m_tab) : QString();
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!m_tabs) return {};
    const QRect local = m_tabs->TabRect(m_tab);
    return QRect(m_tabs->mapToGlobal(local.topLeft()), local.size());
  }
  QAccessible::Role role() const override { return QAccessible::PageTab; }
  QAccessible::State state() const override {
    QAccessible::State state;
    if (!m_tabs) return state;
    state.selectable = true;
    state.selected = m_tabs->CurrentTab() == m_tab;
    state.disabled = !m_tabs->isEnabled();
    state.invisible = !m_tabs->isVisible();
    return state;
  }
  // Only the action interface is offered, and its press action chooses the tab just as a click
  // does.
  void* interface_cast(QAccessible::InterfaceType type) override {
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                : nullptr;
  }
  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& action) override {
    if (action == pressAction() && m_tabs) m_tabs->Choose(m_tab);
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  QPointer<SkinnedTabBar> m_tabs;
  int m_tab;
};

class AccessibleTabList : public QAccessibleWidget {
 public:
  explicit AccessibleTabList(SkinnedTabBar* tabs)
      : QAccessibleWidget(tabs, QAccessible::PageTabList) {
    for (int tab = 0; tab < SkinnedTabBar::kTabs; ++tab) {
      // The registered interfaces live in QAccessible's registry by id; the destructor deletes
      // them by the same ids.
      m_tabs[tab] = QAccessible::registerAccessibleInterface(new AccessibleTab(tabs, tab));
    }
  }
  ~AccessibleTabList() override {
    for (const QAccessible::Id id : m_tabs) QAccessible::deleteAccessibleInterface(id);
  }
  int childCount() const override { return SkinnedTabBar::kTabs; }
  QAccessibleInterface* child(int index) const override {
    return index >= 0 && index < SkinnedTabBar::kTabs
               ? QAccessible::accessibleInterface(m_tabs[index])
               : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    for (int tab = 0; tab < SkinnedTabBar::kTabs; ++tab) {
      if (QAccessible::accessibleInterface(m_tabs[tab]) == child) return tab;
    }
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    for (int tab = 0; tab < SkinnedTabBar::kTabs; ++tab) {
      // Each tab's rect is TabRect mapped to global coordinates, so it can be compared directly
      // with the screen point given here.
      if (child(tab)->rect().contains(x, y)) return child(tab);
    }
    return nullptr;
  }

 private:
  QAccessible::Id m_tabs[SkinnedTabBar::kTabs] = {};
};

}  // namespace

QAccessibleInterface* MakeAccessible(SkinnedTabBar* tabs) {
  return new AccessibleTabList(tabs);
}

}  // namespace vantorel
