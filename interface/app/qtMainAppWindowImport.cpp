// Two ways in besides opening: an SVG file made into vector layers, and a
// sprite sheet cut into the frames of a new bitmap layer.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "document/AppDocument.h"
#include "document/DocumentLayer.h"
#include "document/LayerFrame.h"
#include "fileio/ConsoleLine.h"
#include "fileio/SpriteSheet.h"
#include "fileio/SvgShapes.h"
#include "fileio/SvgVectorShapes.h"
#include "interface/app/FileTypeLists.h"
#include "interface/app/qtMainAppWindow.h"
#include "interface/canvas/qtCanvasWindow.h"
#include "interface/panels/qtSizeDialog.h"
#include "interface/widgets/qtMultiDataWidget.h"
#include "std_core/FrameSizeLimit.h"
#include "std_core/ImageByteBudget.h"
#include "std_core/ImageFile.h"
#include "std_core/ImageLimits.h"
#include "std_core/IntImage.h"
#include "std_core/MultiData.h"
#include "std_core/StringFunctions.h"

// The reason is appended to a fixed lead sentence and shown in a message with an empty button
// list.
void qtMainAppWindow::svgImportRefused(const std::string& reason) {
  GrowArray<GrowString> buttons;
  prompts->message(this, ("Cannot import the SVG file. " + reason).c_str(), buttons);
}

// With `import` set and a document open, the SVG becomes one group layer added to that document;
// otherwise a size is asked for and every open document is replaced by a new one holding the
// group.
void qtMainAppWindow::docFromSvgPath(const GrowString& path, bool import) {
  SvgImage picture;
  // A file that cannot be parsed returns with no message.
  if (!parseSvgShapes(std::string(path.getCString()), &picture)) return;
  std::vector<VectorShape> shapes;
  shapes.reserve(picture.shapes.size());
  for (const SvgShape& shape : picture.shapes) shapes.push_back(vectorShapeFromSvgShape(shape));
  picture.shapes.clear();
  // A file with no shapes imports nothing, also without a message.
  if (shapes.empty()) return;
  if (!svgPictureSizeUsable(picture.width, picture.height)) {
    svgImportRefused("Its picture must be at least 1 pixel wide and tall.");
    return;
  }
  // The file's last shape is drawn on top: it becomes the first child.
  std::reverse(shapes.begin(), shapes.end());

  // Importing with no document open falls back to making a new document, as opening does.
  AppDocument* target = import ? documents->currentDocument() : nullptr;
  int targetWidth = 0;
  int targetHeight = 0;
  if (target != nullptr) {
    targetWidth = target->width;
    targetHeight = target->height;
  } else {
    int proposedWidth = 0;
    int proposedHeight = 0;
    proposeSvgDocumentSize(static_cast<int>(picture.width), static_cast<int>(picture.height),
                           &proposedWidth, &proposedHeight);
    // The scale field starts from the remembered new-document scale, 10 when none is stored.
    qtSizeDialog dialog(this, proposedWidth, proposedHeight, 4, maxDocumentSize,
                        preferences.getFloat("LastNewDocScale", 10.0f, false));
    if (prompts->execDialog(&dialog) == 0) return;
    targetWidth = dialog.getWidth();
    targetHeight = dialog.getHeight();
    // Checked before the group is built, so a refused size leaves the open documents untouched.
    if (!imageSizeAllowed(targetWidth, targetHeight)) {
      svgImportRefused("A document of " + std::to_string(targetWidth) + " x " +
                       std::to_string(targetHeight) + " pixels cannot be made.");
      return;
    }
  }

  // Everything is checked before the open documents are let go.
  DocumentLayer* group = buildPlacedSvgGroupLayer(
      std::move(shapes), picture.width, picture.height, targetWidth, targetHeight,
      target != nullptr ? target->frameCount : 1, path.getFileName().getCString());
  // A null group is the one failure `buildPlacedSvgGroupLayer` reports here, shown as coordinates
  // too large to store.
  if (group == nullptr) {
    svgImportRefused("Scaled to fit the document, its coordinates become too large to store.");
    return;
  }
  // Importing records an undo step in the target; the new document below gets the layer through
  // `addLayer` instead.
  if (target != nullptr) {
    target->addLayerWithUndo(group, GrowString(""));
  } else {
    // The holders are released before the documents are deleted, and the panels refreshed while no
    // document is open.
    releaseDocumentHolders();
    documents->deleteAll();
    refreshAllPanels();
    projectFileName = path.getFileName();
    currentFilePath = "";
    updateWindowTitle(std::string());
    AppDocument* document = documents->addNewDocument(targetWidth, targetHeight);
    // The pixelized size equals the document size, kept at least 1.
    document->pixelWidth = std::max(1, targetWidth);
    document->pixelHeight = std::max(1, targetHeight);
    document->addLayer(group, GrowString(""));
  }
  refreshAllPanels();
  canvas->updateDisplay(true, nullptr);
}

void qtMainAppWindow::importSpriteSheet() {
  printConsoleLine("\nimport spritesheet...");
  // The image and SVG lists; loadImageFile has no SVG decoder, so a chosen
  // SVG file imports nothing.
  GrowArray<GrowString> extensions = getImageExtensions();
  const GrowArray<GrowString> svg = getSvgExtensions();
  for (int i = 0; i < svg.count; ++i) extensions.add(svg[i]);
  const GrowString folder = preferences.getString("LastLoadDirectory", "", false);
  const GrowString path = chooseFileToOpen("Import File", folder, extensions);
  // An empty path means the file chooser was cancelled.
  if (path.getCString()[0] == '\0') return;
  printConsoleLine("\nimport spritesheet 1");
  preferences.setString("LastLoadDirectory", path.getDirectory(), true);

  IntImage sheet(0, 0, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  // A file that does not load, or a sheet with no width, returns silently.
  if (!loadImageFile(path.getCString(), &sheet) || sheet.width < 1) return;

  // Makes a form item holding `value` limited to [`min`, `max`].
  auto intItem = [](const char* name, int32_t value, int32_t min, int32_t max) {
    auto item = std::make_unique<MultiData>(name, false);
    item->value = MultiDataIntWithLimits{value, min, max};
    return item;
  };
  std::vector<std::unique_ptr<MultiData>> items;
  items.push_back(intItem("Horizontal Slices", 1, 1, 10000));
  items.push_back(intItem("Vertical Slices", 1, 1, 10000));
  items.push_back(intItem("Slice Padding (X)", 0, 0, 2147483647));
  items.push_back(intItem("Slice Padding (Y)", 0, 0, 2147483647));
  // The header sits at index 4; the value reader below skips it.
  auto header = std::make_unique<MultiData>("Advanced Controls", false);
  header->value = MultiDataSectionHeader{"Advanced Controls", "sectionAdvanced", false};
  items.push_back(std::move(header));
  // The area fields start as the whole sheet: for a 64-pixel-wide sheet, Start (X) may be 0 to 63
  // and End (X) 1 to 64, defaulting to 64.
  items.push_back(intItem("Slices Area Start (X)", 0, 0, sheet.width - 1));
  items.push_back(intItem("Slices Area Start (Y)", 0, 0, sheet.height - 1));
  items.push_back(intItem("Slices Area End (X)", sheet.width, 1, sheet.width));
  items.push_back(intItem("Slices Area End (Y)", sheet.height, 1, sheet.height));
  std::vector<MultiData*> form;
  for (size_t i = 0; i < items.size(); ++i) {
    // Only the items after the header, index 5 onward, join the advanced section.
    if (i >= 5) addUnique(items[i]->sections, "sectionAdvanced");
    form.push_back(items[i].get());
  }
  auto* content = new qtMultiDataWidget(nullptr, form);
  // Any answer but 1 cancels; the widget is deleted either way, while `items` outlive it because
  // their values are read below.
  const int answer = prompts->okCancel("Import Sprite Sheet", content, this, false);
  delete content;
  if (answer != 1) return;
  printConsoleLine("\nimport spritesheet 2");

  // The values as stored, unclamped: the grid is worked out in 64 bits.
  auto value = [&items](size_t i) -> int64_t {
    return std::get<MultiDataIntWithLimits>(items[i]->value).value;
  };
  SpriteSheetRequest request;
  request.slicesX = value(0);
  request.slicesY = value(1);
  request.paddingX = value(2);
  request.paddingY = value(3);
  // Index 4 is the section header, so the area fields are read from 5 to 8.
  request.areaX0 = value(5);
  request.areaY0 = value(6);
  request.areaX1 = value(7);
  request.areaY1 = value(8);
  SpriteSheetGrid grid;
  // A request that yields no usable grid returns without a message.
  if (!computeSpriteSheetGrid(request, &grid)) return;
  // A fine grid makes one frame per cell: refuse what cannot be held before
  // a single cell is cut.
  ImageByteBudget budget(defaultImageByteBudget());
  // The whole layer's bytes are estimated from the sheet and grid and taken from the budget first,
  // so an oversized request is refused before any cell is cut.
  if (!budget.take(spriteSheetLayerBytes(sheet, grid, maxDocumentSize))) {
    GrowArray<GrowString> buttons;
    prompts->message(this,
                     "Cannot import the sprite sheet. It holds more image data than fits in "
                     "memory.",
                     buttons);
    return;
  }

  // The callback prints each cell's x position to the console as it is cut.
  DocumentLayer* layer =
      buildSpriteSheetLayer(sheet, grid, path.getFileName().getCString(), maxDocumentSize,
                            [](int64_t x) { printConsoleLine("\nspritePosX %lli", (long long)x); });
  printConsoleLine("\nimport spritesheet 3");
  // The sheet's pixels are freed once the layer holds its frames.
  sheet.freePixels();
  const int cells = static_cast<int>(grid.cellCount());
  // The cell size, limited to `maxDocumentSize`, centres the layer in an open document or sizes a
  // new one.
  const OpenedFrameSize cell = limitedFrameSize(static_cast<int>(grid.frameWidth),
                                                static_cast<int>(grid.frameHeight), maxDocumentSize);

  AppDocument* document = documents->currentDocument();
  if (document != nullptr) {
    // Cell 0 centred in the document.
    layer->setKeyframe(DocumentLayer::KEY_TRANSFORM, true, -1, false);
    LayerFrame& record = layer->frames[layer->currentFrame];
    // For a 100-pixel-wide document and a 40-pixel cell, offsetX is (100 - 40) * 0.5 = 30.
    record.transform.offsetX = (float(document->width) - float(cell.width)) * 0.5f;
    record.transform.offsetY = (float(document->height) - float(cell.height)) * 0.5f;
    record.transform.offsetZ = 0.0f;
    // One group holds the frame-count change and the layer addition, so a single Undo removes
    // both; a 12-cell sheet in an 8-frame document raises it to 12 frames.
    document->history.beginGroup();
    if (cells > document->frameCount) document->setFrameCount(cells, true);
    document->addLayerWithUndo(layer, GrowString(""));
    document->history.endGroup();
  } else {
    // A new document is one cell in size with one frame per cell, and the layer is added without
    // an undo step.
    document = documents->addNewDocument(cell.width, cell.height);
    document->pixelWidth = std::max(1, document->width);
    document->pixelHeight = std::max(1, document->height);
    document->setFrameCount(cells, false);
    document->addLayer(layer, GrowString(""));
  }
  // Both paths then take the frame count from the layers.
  document->updateFrameCountFromLayers();
  refreshAllPanels();
  canvas->updateDisplay(true, nullptr);
}
