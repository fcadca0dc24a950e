#pragma once

#include <QString>

// Style-sheet texts shared by the panels, dialogs and the main window, used as
// they stand: [0] dark panel background, [1] dialog background, [2] text boxes
// (number fields), [3] edit fields (such as the layer rename field).
extern const QString sharedStyleStrings[4];

// The style sheets of the program's combo boxes, context menus and text push
// buttons; each call builds the text afresh.
QString getComboBoxStyleSheet();
QString getMenuStyleSheet();
QString getTextButtonStyleSheet();
