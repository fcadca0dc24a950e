#pragma once

#include <QDialog>
#include <cstdint>

#include "std_core/GrowArray.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QResizeEvent;
class QShowEvent;

// The modal dialog that asks for a width, a height and a pixel scale. Modes:
// 0 export of the whole document, 1 export of the selected layers, 2 a new
// project (first a Standard / Dynamic-Res choice), 3 resizing the project,
// 4 a new project from an opened image (no choice, no scale field).
//
// It keeps the numbers consistent while the user types (the scale clamped to
// the maximum size in modes 2 and 3, the aspect ratio in modes 0, 1 and 4)
// and explains the result in a grey line. OK is enabled only while the shown
// number fields hold numbers within their limits. The caller may add widgets to
// `extraWidgets` (children of `fieldArea`), runs exec and reads the getters.
class qtSizeDialog : public QDialog {
 public:
  qtSizeDialog(QWidget* parent, int width, int height, int mode, int maxSize, float pixelScale);
  ~qtSizeDialog() override;

  int32_t margin = 20;
  int32_t spacing = 10;
  int32_t fieldWidth = 90;
  int32_t fieldHeight = 25;
  int32_t labelGap = 5;
  int32_t defaultMaxSize = 100000;
  int32_t scaleDecimals = 5;
  int32_t dialogWidth = 500;
  int32_t dialogHeight = 250;
  int32_t infoGap = 20;
  int32_t extraWidthAdd = 6;
  int32_t choiceButtonSize = 130;
  QPushButton* okButton = nullptr;
  QPushButton* cancelButton = nullptr;
  QPushButton* backButton = nullptr;
  // The choice buttons of mode 2; null while not shown.
  QPushButton* standardButton = nullptr;
  QPushButton* dynamicButton = nullptr;
  QLineEdit* widthField = nullptr;
  QLineEdit* heightField = nullptr;
  QLineEdit* scaleField = nullptr;
  QLabel* widthLabel = nullptr;
  QLabel* heightLabel = nullptr;
  QLabel* scaleLabel = nullptr;
  QLabel* infoLabel = nullptr;
  // Laid out after the fields on their row; the caller owns their logic.
  GrowArray<QWidget*> extraWidgets;
  // False once "Standard" was chosen.
  bool dynamic = true;
  QWidget* fieldArea = nullptr;
  int32_t initialWidth = 0;
  int32_t initialHeight = 0;
  float initialScale = 1.0f;
  // 0 or less: no maximum.
  int32_t maxSize = 0;
  int32_t mode = 0;

  // The fields as numbers; 0 for text that is no number.
  int getWidth() const;
  int getHeight() const;
  // 1 in mode 4 and for a Standard project; the scale field otherwise.
  float getScale() const;

  // The Standard / Dynamic-Res screen of mode 2 (new choice buttons).
  void showModeChoice();
  void updateInfoText();
  void layoutWidgets();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // The upper bound of the fields: maxSize when set, else defaultMaxSize.
  int limit() const;
  void buttonClicked(QPushButton* button);
  void fieldEdited(QLineEdit* field);
  // Whether the field's text is a number within its validator's limits.
  bool fieldAcceptable(const QLineEdit* field) const;
  // OK is enabled only while every shown number field is acceptable, so that
  // neither a click nor Return takes a size outside the limits.
  void updateOkButton();
  void chooseProjectKind(bool dynamicRes);
  QPushButton* makeButton(const QString& text, QWidget* parent);
};
