/*
 * Defines the shared style-sheet constants and three getters, each returning a fixed style sheet
 * for combo boxes, context menus or text push buttons as a new QString.
 */
#include "interface/widgets/StyleSheets.h"

const QString sharedStyleStrings[4] = {
    QStringLiteral("background-color:#282828;"),
    QStringLiteral("background-color:#303030;"),
    QStringLiteral("background-color:#3c3c3c;border-radius:3px"),
    QStringLiteral("background-color:#505050;border-radius:3px"),
};

QString getComboBoxStyleSheet() {
  return QStringLiteral(
      "QComboBox {background-color:#505050; border-radius:3px;padding-left:8px;}"
      "QComboBox::drop-down {border:0px;width: 26px;}"
      "QComboBox::down-arrow {image: url(:/img/combo_dropdown.png);}");
}

QString getMenuStyleSheet() {
  return QStringLiteral(
      "QWidget{background-color:#515151;}"
      "QMenu::item::selected {background-color: #4F9CCC;}"
      "QMenu::item::disabled {color: #222222; }");
}

QString getTextButtonStyleSheet() {
  return QStringLiteral(
      "QPushButton {padding-left:15px; padding-right:15px;height:24px;color:#ffffff;"
      "background:none;border-image:url(:/img/text_button_bg_up.png) 8 8 8 8;"
      "border:4px transparent;}"
      "QPushButton:pressed {border-image:url(:/img/text_button_bg_down.png) 8 8 8 8;}");
}
