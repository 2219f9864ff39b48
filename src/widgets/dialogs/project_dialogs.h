#pragma once
// The small dialogs of the project workflow: the project name, the delete
// confirmation, the unsaved-work question, and the date form of the project
// list. Every dialog returns at once and reports through its callback, which
// runs once (never when the dialog's window went away before an answer).
#include <functional>
#include <optional>

#include <QDateTime>
#include <QString>

class QWidget;

namespace corvane {

// Where a named design goes: the privacy notice belongs to cloud saves only.
enum class SaveTarget { cloud, file };

// "Project name": the field has the focus and holds `initialName`; "Save" or
// Enter in the field give the text trimmed, nothing when it is empty;
// "Cancel", Esc or a click outside give nothing. A cloud save shows the
// privacy notice under the field, a file save does not.
void askProjectName(QWidget* parent, const QString& initialName, SaveTarget target,
                    std::function<void(std::optional<QString>)> done);

// "Delete project?" for `name`; true only for "Delete". A click outside is no;
// Enter chooses nothing (no button is the default).
void confirmDeleteProject(QWidget* parent, const QString& name, std::function<void(bool)> done);

enum class UnsavedChoice { save, discard, cancel };
// The design changed since it was last opened or saved: save it first,
// discard the changes, or cancel the command. Esc and closing mean cancel.
void askUnsavedChanges(QWidget* parent, std::function<void(UnsavedChoice)> done);

// "YYYY-MM-DD HH:MM" in the local time zone.
QString formatProjectDate(const QDateTime& time);

}  // namespace corvane
