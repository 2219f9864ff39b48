/*
 * Shows the user's cloud projects as a page and runs the commands on them: open, delete, import,
 * start blank and save. Changes of the sign-in, project meta and project list cells lead to
 * rebuild(), which throws the body away and builds the prompt, spinner, error or list afresh.
 * Commands finish in callbacks that hold the page through a QPointer, as it may be gone by then.
 * busy_ and openingId_ keep commands from overlapping and are read while the body is built, so
 * changing them calls for a rebuild. Messages go to this page while it stays open, and to after_
 * when the command closes it.
 */
#include "screens/projects_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

#include "providers/app_state.h"
#include "screens/app_actions.h"
#include "screens/design_baseline.h"
#include "screens/project_tile.h"
#include "screens/session_dialogs.h"
#include "theme/app_colors.h"
#include "theme/app_decor.h"
#include "widgets/chrome/app_chrome.h"
#include "widgets/dialogs/app_dialog.h"
#include "widgets/forms/decorated_box.h"
#include "widgets/chrome/icon_button.h"
#include "widgets/chrome/icon_view.h"
#include "widgets/chrome/page_stack.h"
#include "widgets/dialogs/project_dialogs.h"
#include "widgets/dialogs/project_privacy_notice.h"
#include "widgets/chrome/spinner.h"
#include "widgets/forms/text_label.h"

namespace corvane {

namespace {

QIcon glyphIcon(IconGlyph glyph, int size, const QColor& color) {
  // The pixmap has twice the pixels but is painted in logical units: size 18 gives 36 x 36 pixels
  // at ratio 2, with the glyph still drawn in an 18 x 18 square.
  QPixmap pm(size * 2, size * 2);
  pm.setDevicePixelRatio(2);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  paintIconGlyph(p, glyph, QRectF(0, 0, size, size), color);
  // The painter has to finish before the pixmap is handed to the icon.
  p.end();
  return QIcon(pm);
}

QLabel* centred(QLabel* label) {
  label->setAlignment(Qt::AlignHCenter);
  label->setWordWrap(true);
  return label;
}

// The glyph is used only when withIcon is true, and is then white. Callers with another button
// style pass false and set an icon in their own colour.
QPushButton* filledButton(const QString& text, IconGlyph glyph, bool withIcon = true) {
  auto* b = new QPushButton(text);
  b->setAutoDefault(false);
  b->setCursor(Qt::PointingHandCursor);
  b->setMinimumHeight(40);
  if (withIcon) {
    b->setIcon(glyphIcon(glyph, 18, Qt::white));
    b->setIconSize(QSize(18, 18));
  }
  return b;
}

// A boxed brand-mark square holding one glyph.
QWidget* markBox(IconGlyph glyph, int side, int iconSize, std::function<QColor()> color, BoxDecoration decoration) {
  auto* box = new DecoratedBox([decoration] { return decoration; });
  box->setFixedSize(side, side);
  auto* l = new QVBoxLayout(box);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(new IconView(glyph, iconSize, std::move(color)), 0, Qt::AlignCenter);
  return box;
}

// A column at most 420 px wide, centred in the page both ways: the
// sign-in prompt and the error state. Returns the page and the column.
std::pair<QWidget*, QVBoxLayout*> centredColumn(const QString& objectName) {
  auto* outer = new QWidget;
  outer->setObjectName(objectName);
  auto* centre = new QVBoxLayout(outer);
  centre->setContentsMargins(14, 10, 14, 24);
  centre->addStretch(1);
  auto* box = new QWidget;
  box->setMaximumWidth(420);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // Centred by stretches either side rather than by an alignment flag: an
  // aligned widget gets its size hint's height, which is short of what its
  // wrapped texts need at the width it is given, and the last button was
  // cut off. Between stretches the row takes the column's height for its
  // actual width.
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  // The stretch of 1000 against 1 and 1 gives the box nearly the whole width until its maximum
  // applies. On a page 360 px wide, 332 px remain inside the margins and the box gets about 331;
  // at 800 px it stops at 420 and the side stretches share the rest.
  row->addWidget(box, 1000);
  row->addStretch(1);
  centre->addLayout(row);
  centre->addStretch(1);
  return {outer, column};
}

}  // namespace

// --- ProjectsScreen ---------------------------------------------------------------------

ProjectsScreen::ProjectsScreen(AppState& state, SnackBarMessenger after, QWidget* parent)
    : QWidget(parent), state_(state), after_(std::move(after)) {
  setObjectName(QStringLiteral("projectsScreen"));
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, AppColors::bg());
  setPalette(pal);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  back_ = new IconButton(IconGlyph::arrowBack, 20, [] { return AppColors::textDim(); });
  back_->setObjectName(QStringLiteral("backButton"));
  back_->setToolTip(QStringLiteral("Back"));
  connect(back_, &QAbstractButton::clicked, this, &ProjectsScreen::close);
  refresh_ = new IconButton(IconGlyph::refresh, 20, [] { return AppColors::textDim(); });
  refresh_->setObjectName(QStringLiteral("refreshButton"));
  refresh_->setToolTip(QStringLiteral("Refresh"));
  connect(refresh_, &QAbstractButton::clicked, this, &ProjectsScreen::load);
  auto* gap = new QWidget;
  gap->setFixedWidth(10);
  column->addWidget(
      AppChrome::appBar({refresh_, gap}, back_, textLabel(QStringLiteral("My projects"), 13, 600, AppColors::text())));
  bodyLayout_ = new QVBoxLayout;
  bodyLayout_->setContentsMargins(0, 0, 0, 0);
  column->addLayout(bodyLayout_, 1);

  // These three cells decide which body is shown. busy_ and openingId_ are plain members without a
  // signal, so the commands call rebuild() themselves after changing them.
  connect(&state_.session.authController, &Cell::changed, this, &ProjectsScreen::rebuild);
  connect(&state_.session.projectMetaProvider, &Cell::changed, this, &ProjectsScreen::rebuild);
  connect(&state_.session.cloudProjectsProvider, &Cell::changed, this, &ProjectsScreen::rebuild);
  // Messages of the commands that keep the page open float over it.
  SnackBar::installHost(this);
  // The first build comes last because it uses refresh_ and bodyLayout_.
  rebuild();
}

void ProjectsScreen::start() {
  QPointer<ProjectsScreen> self(this);
  // The load waits for the next turn of the event loop, so the caller can finish placing the page
  // first. With this as the timer's context, nothing runs if the page is destroyed before then.
  QTimer::singleShot(0, this, [self] {
    if (self) self->load();
  });
}

std::vector<ProjectTile*> ProjectsScreen::tiles() const {
  std::vector<ProjectTile*> out;
  // The search starts at body_, not at the page: a replaced body stays a child of the page until
  // its deferred deletion, and its old tiles would be found too.
  if (!body_) return out;
  for (ProjectTile* t : body_->findChildren<ProjectTile*>()) out.push_back(t);
  return out;
}

QPushButton* ProjectsScreen::button(const QString& text) const {
  if (!body_) return nullptr;
  for (QPushButton* b : body_->findChildren<QPushButton*>()) {
    if (b->text() == text) return b;
  }
  return nullptr;
}

// Empty unless the list is showing with at least one project and the current design has a cloud
// id, since list() adds the label only then.
QString ProjectsScreen::currentLine() const {
  if (!body_) return {};
  auto* line = body_->findChild<QLabel*>(QStringLiteral("currentLine"));
  return line ? line->text() : QString();
}

void ProjectsScreen::setBusy(bool busy) {
  busy_ = busy;
  // The buttons' enabled state and the tiles' delete callbacks are fixed when the body is built,
  // so both turning busy on and turning it off need a new body.
  rebuild();
}

void ProjectsScreen::rebuild() {
  const bool signedIn = state_.session.authController.value().signedIn();
  refresh_->setVisible(signedIn);
  refresh_->setEnabled(!busy_);
  // Keep the list where the user scrolled it.
  int scrollY = 0;
  // The position has to be read before the old body goes, because scroll_ belongs to it.
  if (scroll_ && scroll_->verticalScrollBar()) scrollY = scroll_->verticalScrollBar()->value();
  if (body_) {
    bodyLayout_->removeWidget(body_);
    // Deletion is deferred because a rebuild often starts in a click on a button inside this very
    // body, as when saveCurrent() calls setBusy(); deleting at once would destroy the sender
    // during its own signal. Until then the old body is still a child of the page, so it is
    // hidden.
    body_->hide();
    body_->deleteLater();
  }
  QWidget* body = nullptr;
  // Only list() sets scroll_ again, so it stays null for the prompt, the spinner and the error
  // state.
  scroll_ = nullptr;
  // Sign-in is checked before the list cell, so whatever that cell still holds is not shown to a
  // signed-out user.
  if (!signedIn) {
    body = signInPrompt();
  } else {
    const AsyncValue<CloudProjectList>& list = state_.session.cloudProjectsProvider.value();
    if (list.isLoading()) {
      body = new QWidget;
      auto* l = new QVBoxLayout(body);
      l->addWidget(new Spinner(36, 3, [] { return AppColors::accent(); }), 0, Qt::AlignCenter);
    } else if (list.hasError()) {
      body = errorState(list.error);
    } else {
      // A list cell without data counts as an empty list and leads to the empty state.
      body = this->list(list.data.value_or(CloudProjectList{}));
    }
  }
  body_ = body;
  bodyLayout_->addWidget(body, 1);
  if (scroll_) scroll_->verticalScrollBar()->setValue(scrollY);
}

QWidget* ProjectsScreen::signInPrompt() {
  auto [outer, c] = centredColumn(QStringLiteral("signInPrompt"));
  c->addWidget(new IconView(IconGlyph::cloud, 48, [] { return AppColors::textDim(); }), 0, Qt::AlignHCenter);
  c->addSpacing(16);
  c->addWidget(centred(textLabel(QStringLiteral("Sign in to access your projects"), 15, 400, AppColors::text())));
  c->addSpacing(8);
  c->addWidget(centred(
      textLabel(QStringLiteral("Projects sync across phone, desktop, and web."), 13, 400, AppColors::textDim())));
  c->addSpacing(12);
  c->addWidget(new ProjectPrivacyNotice(false));
  c->addSpacing(20);
  QPushButton* signIn = filledButton(QStringLiteral("Sign in"), IconGlyph::cloud, false);
  QPointer<ProjectsScreen> self(this);
  connect(signIn, &QPushButton::clicked, this, [self] {
    if (!self) return;
    // The dialog answers later, when the page may be gone, so self is tested again. A successful
    // sign-in goes straight on to loading the list.
    showLoginDialog(self, self->state_.session, [self](bool ok) {
      if (ok && self) self->load();
    });
  });
  c->addWidget(signIn, 0, Qt::AlignHCenter);
  return outer;
}

QWidget* ProjectsScreen::errorState(const QString& message) {
  auto [outer, c] = centredColumn(QStringLiteral("errorState"));
  c->addWidget(new IconView(IconGlyph::cloudOff, 40, [] { return AppColors::danger(); }), 0, Qt::AlignHCenter);
  c->addSpacing(12);
  QLabel* text = centred(textLabel(message, 13, 400, AppColors::textDim()));
  text->setObjectName(QStringLiteral("errorMessage"));
  c->addWidget(text);
  c->addSpacing(16);
  QPushButton* retry = filledButton(QStringLiteral("Retry"), IconGlyph::refresh, false);
  // Retry takes the same path as the refresh button; its result comes back through the list cell
  // and rebuild().
  connect(retry, &QPushButton::clicked, this, &ProjectsScreen::load);
  c->addWidget(retry, 0, Qt::AlignHCenter);
  return outer;
}

QWidget* ProjectsScreen::secondaryActions() {
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("secondaryActions"));
  auto* c = new QVBoxLayout(box);
  c->setContentsMargins(0, 0, 0, 0);
  c->setSpacing(10);
  QPushButton* save = filledButton(QStringLiteral("Save current to cloud"), IconGlyph::cloudUpload);
  connect(save, &QPushButton::clicked, this, &ProjectsScreen::saveCurrent);
  // The icon is left out here and set below, because filledButton() would draw it in white, which
  // suits the filled style but not this outlined one.
  QPushButton* blank = filledButton(QStringLiteral("New project"), IconGlyph::add, false);
  blank->setIcon(glyphIcon(IconGlyph::add, 18, AppColors::text()));
  blank->setIconSize(QSize(18, 18));
  blank->setStyleSheet(outlinedButtonStyle());
  connect(blank, &QPushButton::clicked, this, &ProjectsScreen::newProject);
  QPushButton* import = filledButton(QStringLiteral("Import from file"), IconGlyph::uploadFile, false);
  import->setIcon(glyphIcon(IconGlyph::uploadFile, 18, AppColors::textDim()));
  import->setIconSize(QSize(18, 18));
  import->setStyleSheet(textButtonStyle(AppColors::textDim()));
  connect(import, &QPushButton::clicked, this, &ProjectsScreen::importFile);
  for (QPushButton* b : {save, blank, import}) {
    // Set once per build; setBusy() rebuilds the body, which brings the buttons back to the right
    // state.
    b->setEnabled(!busy_);
    c->addWidget(b);
  }
  return box;
}

QWidget* ProjectsScreen::emptyState() {
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("emptyState"));
  auto* c = new QVBoxLayout(box);
  c->setContentsMargins(0, 0, 0, 0);
  c->setSpacing(0);
  c->addSpacing(48);
  c->addWidget(markBox(
                   IconGlyph::folderOpen, 72, 36, [] { return AppColors::textDim(); }, AppDecor::panel()),
               0, Qt::AlignHCenter);
  c->addSpacing(20);
  c->addWidget(centred(textLabel(QStringLiteral("No projects yet"), 16, 600, AppColors::text())));
  c->addSpacing(8);
  c->addWidget(centred(textLabel(QStringLiteral("Save your current design to the cloud and open it on any device."), 13,
                                 400, AppColors::textDim())));
  c->addSpacing(28);
  // The commands are offered here as well, so a user without projects can still save, start or
  // import one.
  c->addWidget(secondaryActions());
  c->addSpacing(16);
  c->addWidget(new ProjectPrivacyNotice(true));
  return box;
}

QWidget* ProjectsScreen::list(const std::vector<CloudProjectSummary>& projects) {
  auto* area = new QScrollArea;
  area->setObjectName(QStringLiteral("projectList"));
  // The content follows the viewport's width and there is no horizontal scroll bar, so long names
  // are shortened in the tiles instead of widening the list.
  area->setWidgetResizable(true);
  area->setFrameShape(QFrame::NoFrame);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("projectListContent"));
  auto* c = new QVBoxLayout(content);
  c->setContentsMargins(14, 10, 14, 24);
  c->setSpacing(0);
  if (projects.empty()) {
    c->addWidget(emptyState());
  } else {
    const ProjectMeta& meta = state_.session.projectMetaProvider.value();
    if (meta.cloudId) {
      QLabel* current = textLabel(QStringLiteral("Current: ") + meta.name, 12, 400, AppColors::accent2());
      current->setObjectName(QStringLiteral("currentLine"));
      current->setWordWrap(true);
      c->addWidget(current);
      c->addSpacing(12);
    }
    QPointer<ProjectsScreen> self(this);
    for (const CloudProjectSummary& summary : projects) {
      const int id = summary.id;
      // While busy the callback stays empty, and the tiles are then built without a delete button.
      std::function<void()> onDelete;
      if (!busy_) {
        // The callbacks copy the summary and the id: rebuild() passes the projects in a temporary
        // list that is gone once the tiles are built.
        onDelete = [self, summary] {
          if (self) self->remove(summary);
        };
      }
      // The current and the opening project are separate marks. With cloudId 4 and openingId_ 7,
      // tile 4 gets the accent border and tile 7 the spinner; openingId_ is -1 when nothing is
      // being opened.
      c->addWidget(new ProjectTile(
          summary, meta.cloudId && *meta.cloudId == id, id == openingId_,
          [self, id] {
            if (self) self->open(id);
          },
          onDelete));
      c->addSpacing(10);
    }
    c->addSpacing(2);
    c->addWidget(secondaryActions());
    c->addSpacing(16);
    c->addWidget(new ProjectPrivacyNotice(true));
  }
  // Takes up the spare height, so a short list stays at the top.
  c->addStretch(1);
  area->setWidget(content);
  scroll_ = area;
  return area;
}

void ProjectsScreen::load() {
  // Signed out there is nothing to fetch, so start() may be called in either state. The result is
  // not returned here but arrives as a change of the list cell.
  if (!state_.session.authController.value().signedIn()) return;
  state_.session.cloudProjectsProvider.refresh();
}

void ProjectsScreen::close() {
  // The page is popped at most once, even if Back is clicked again or a command finishes after it.
  if (closed_) return;
  closed_ = true;
  if (PageStack* stack = PageStack::of(this)) stack->pop(this);
}

void ProjectsScreen::open(int id) {
  // One open at a time: while a project opens every tile ignores clicks.
  if (openingId_ != -1 || closed_) return;
  QPointer<ProjectsScreen> self(this);
  AppActions::confirmDiscard(this, state_, [self, id](bool go) {
    // The question is answered later, and another open may have started in the meantime, so
    // openingId_ is tested again.
    if (!go || !self || self->openingId_ != -1) return;
    self->openingId_ = id;
    // Builds the tiles again, now with the spinner on the chosen one.
    self->rebuild();
    const SnackBarMessenger here = SnackBar::of(self);
    self->state_.session.projectServiceProvider.loadCloud(id, [self, here](Outcome<ProjectFile> file) {
      if (!self) return;
      if (!file.ok()) {
        here.show(file.errorText());
      } else {
        // The file is applied first, so that markSaved() sees the loaded design and records the
        // cloud as its place.
        self->state_.session.applyProjectFile(file.value());
        AppActions::markSaved(self, self->state_, DesignPlace::cloud());
        // This page is about to close, so the message goes to after_; a failure is shown on this
        // page, which stays open.
        self->after_.show(QStringLiteral("Opened ") + QString::fromStdString(file.value().name));
        // The id is reset before close(), and the return follows directly, because the page may
        // not be used after it has been popped.
        self->openingId_ = -1;
        self->close();
        return;
      }
      self->openingId_ = -1;
      self->rebuild();
    });
  });
}

void ProjectsScreen::remove(const CloudProjectSummary& summary) {
  if (busy_) return;
  QPointer<ProjectsScreen> self(this);
  confirmDeleteProject(this, summary.name, [self, summary](bool confirmed) {
    // busy_ is tested again because another command may have started while the question was open.
    if (!confirmed || !self || self->busy_) return;
    // The rebuild in here replaces the tile whose callback supplied the summary, which is why the
    // lambdas carry their own copies.
    self->setBusy(true);
    const SnackBarMessenger here = SnackBar::of(self);
    self->state_.session.cloudProjectsProvider.remove(summary.id, [self, here, summary](Outcome<void> done) {
      if (!self) return;
      if (!done.ok()) {
        here.show(done.errorText());
      } else {
        ProjectMetaNotifier& meta = self->state_.session.projectMetaProvider;
        // The design is no longer tied to the deleted project: the next
        // cloud save creates a new one.
        if (meta.value().cloudId == summary.id) meta.setCloudId(std::nullopt);
        here.show(QStringLiteral("Deleted ") + summary.name);
      }
      // Reached after success and failure alike; otherwise the page would stay locked.
      self->setBusy(false);
    });
  });
}

void ProjectsScreen::importFile() {
  if (busy_) return;
  QPointer<ProjectsScreen> self(this);
  AppActions::confirmDiscard(this, state_, [self](bool go) {
    if (!go || !self || self->busy_) return;
    // Busy spans the choice of the file as well as its reading, so no second command can start
    // from this page meanwhile.
    self->setBusy(true);
    const SnackBarMessenger here = SnackBar::of(self);
    self->state_.session.projectServiceProvider.openFromFileWithPath([self, here](Outcome<OpenedProjectFile> opened) {
      if (!self) return;
      if (!opened.ok()) {
        here.show(opened.errorText());
        self->setBusy(false);
        return;
      }
      self->state_.session.applyProjectFile(opened.value().file);
      // The design's place is the path of the opened file, not the cloud.
      AppActions::markSaved(self, self->state_, DesignPlace::file(opened.value().path));
      self->after_.show(QStringLiteral("Imported ") + QString::fromStdString(opened.value().file.name));
      // The flag is cleared without setBusy(), since a page that is closing needs no new body.
      self->busy_ = false;
      self->close();
    });
  });
}

void ProjectsScreen::newProject() {
  if (busy_) return;
  QPointer<ProjectsScreen> self(this);
  AppActions::confirmDiscard(this, state_, [self](bool go) {
    if (!go || !self) return;
    // This completes at once, with no callback to wait for, so busy_ is not set. The blank design
    // is then marked as saved with no place of its own.
    self->state_.session.newBlankProject();
    AppActions::markSaved(self, self->state_, DesignPlace::nowhere());
    self->after_.show(QStringLiteral("New project started"));
    self->close();
  });
}

void ProjectsScreen::saveCurrent() {
  if (busy_) return;
  setBusy(true);
  QPointer<ProjectsScreen> self(this);
  const SnackBarMessenger here = SnackBar::of(this);
  // There are three outcomes: an error is shown, true marks the design as saved in the cloud, and
  // false ends without a message or a mark. No discard question is needed, because the open design
  // is not replaced.
  saveCurrentProject(this, state_.session, [self, here](Outcome<bool> saved) {
    if (!self) return;
    if (!saved.ok()) {
      here.show(saved.errorText());
    } else if (saved.value()) {
      AppActions::markSaved(self, self->state_, DesignPlace::cloud());
      here.show(QStringLiteral("Project saved to cloud"));
    }
    self->setBusy(false);
  });
}

}  // namespace corvane
