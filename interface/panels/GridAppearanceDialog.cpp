#include "interface/panels/GridAppearanceDialog.h"

#include <QWidget>
#include <cstdint>

#include "interface/canvas/CanvasGlobals.h"
#include "interface/widgets/qtMultiDataWidget.h"
#include "std_core/LxParameter.h"

namespace {

LxParameter intParameter(const char* name, int32_t value, bool hasMax, int32_t min, int32_t max) {
  LxParameter param(name);
  param.value = IntValData{value, true, hasMax, min, max};
  param.myType = LxParameter::TYPE_INT;
  return param;
}

// The opacity as the form shows it, in percent. Rounded: 0.53 held as a float
// is 52.99..., which truncation would show (and the next edit store) as 52.
int32_t opacityPercent(float alpha) {
  const double percent = static_cast<double>(alpha) * 100.0;
  if (!(percent > 0.0)) return 0;
  if (percent >= 100.0) return 100;
  return static_cast<int32_t>(percent + 0.5);
}

}  // namespace

int runGridAppearanceDialog(QWidget* mainWindow, QWidget* canvas) {
  const int32_t oldSpacing = gridLineSpacing;
  const float oldAlpha = gridLineAlpha;

  LxParameter spacing = intParameter("Line Spacing", gridLineSpacing, false, 1, 0);
  LxParameter opacity =
      intParameter("Opacity (0-100)", opacityPercent(gridLineAlpha), true, 0, 100);

  auto* form = new qtMultiDataWidget(nullptr, {});
  form->createFromData(std::vector<LxParameter*>{&spacing, &opacity});
  // Both values are applied on every edit, whichever field it was.
  QObject::connect(form, &qtMultiDataWidget::paramEdited, form, [&spacing, &opacity, canvas] {
    gridLineSpacing = spacing.getIntVal();
    gridLineAlpha = static_cast<float>(opacity.getIntVal() * 0.01);
    if (canvas) canvas->update();
  });

  const int result = runOkCancelDialog("Grid Appearance", form, mainWindow, false);
  if (result == 0) {
    gridLineSpacing = oldSpacing;
    gridLineAlpha = oldAlpha;
    if (canvas) canvas->update();
  }
  delete form;
  return result;
}
