#pragma once
// The application's icons, drawn as vector glyphs on a 24-unit grid and
// scaled to the box they are given.
#include <QColor>
#include <QRectF>

class QPainter;

namespace corvane {

enum class IconGlyph {
  architecture,            // Geometry: a drafting compass
  cable,                   // Winding: a plug on its cable
  donutLarge,              // Coil: a ring
  tune,                    // Setup: three sliders
  insights,                // Results: a line chart
  mapOutlined,             // Performance, unselected
  mapFilled,               // Performance, selected
  precisionManufacturing,  // the brand on the rail: a robot arm
  bolt,                    // the brand in the title row
  playRounded,             // Run
  stopRounded,             // Cancel
  moreVert,                // the overflow menu
  // The performance screen.
  electricalServices,  // the inverter: a plug with its prongs
  swapVert,            // the operating quadrant: arrows up and down
  linearScale,         // a current sweep: points on a line
  speed,               // a speed sweep: a speedometer
  download,            // exports: an arrow into a tray
  tableChart,          // CSV: a table
  image,               // images: a picture frame
  // Forms and the geometry editor.
  chevronDown,     // dropdown arrows, collapsible cards
  add,             // stepper plus
  remove,          // stepper minus
  warningRounded,  // warning banners: a rounded triangle with "!"
  infoOutlined,    // information banners: an "i" in a circle
  report,          // an invalid drawing: an octagon with "!"
  errorOutline,    // an error mark: a circle with "!"
  disc,            // the radial section
  viewStream,      // the axial section: stacked rows
  threeDRotation,  // the 3-D view
  rotateRight,     // skew
  inputComponent,  // the stator
  blurCircular,    // the rotor
  motor,           // the machine
  // Setup pages.
  science,            // the study, no results yet: a laboratory flask
  settingsComponent,  // the solver settings: a component with pins
  flame,              // losses
  scale,              // weight: a balance
  menuBook,           // the material library: an open book
  // Accounts, projects and menus.
  check,          // a menu check mark
  cloud,          // the project library, signed out
  cloudOff,       // the project library could not be loaded
  cloudUpload,    // save to the cloud
  uploadFile,     // import a project file
  lock,           // the privacy notice
  deleteOutline,  // delete a cloud project: a bin
  chevronRight,   // a list row that opens
  arrowBack,      // leave a pushed page
  refresh,        // reload a list
  folderOpen,     // an empty library
  description,    // a cloud project: a page with lines
  editNote,       // the open project: a page with a pen
};

void paintIconGlyph(QPainter& painter, IconGlyph glyph, const QRectF& box, const QColor& color);

}  // namespace corvane
