// The keys a project window claims wherever the keyboard focus sits (unless
// text is being typed): Escape, Return and Space, the audition key held down
// (the backslash position), the key left of "1" (clears the rating), the
// arrows (step through the photos), the balance letters (Q…U up, A…J down),
// the look brackets, and Delete (reject or remove). Each decision is taken
// from the window's state at the moment of the press; nothing is kept.
//
// Modifiers are those of the commands: Ctrl plays Command, Alt Option and
// Meta Control. The action vocabulary is in ProjectFeature/ProjectKeys.h.
#pragma once

#include "AppCommand/AppCommand.h"
#include "GlobalKeyPress/GlobalKeyPress.h"
#include "ProjectFeature/MainMenu/ProjectCommands.h"
#include "ProjectFeature/ProjectFeature.h"
#include "ProjectFeature/ProjectKeys.h"

namespace pelora {

// The window's key handler: what the window-wide key monitor calls for every
// press. In this order, the first answer deciding:
//  1. nothing while the paste-configuration sheet is open (`projectKeysEnabled`);
//  2. Delete or Backspace going down: with Alt, `handleRejectKey`; else with
//     Ctrl, ignored (the menu's "Remove from Project" takes it); else the
//     remove command, when it is enabled;
//  3. any other key with Ctrl or Meta is left alone, unlogged;
//  4. the press is logged ("onKeyPress handled %s");
//  5. `handleBalanceStepKey`, 6. `handleLookKey`;
//  7. `fixedKeyEffect`: an action is sent to the window as `keyAction`.
KeyPressResult handleProjectKeyPress(const GlobalKeyPress& press, const ProjectStoreView& store);

// True while the primary area presents no sheet (its paste configuration).
bool projectKeysEnabled(const ProjectFeature::State& state);

// Performs the reject command when it has a store and the window has a
// selection: handled; otherwise ignored.
KeyPressResult handleRejectKey(RejectCommand command);

// A balance letter going down (repeats step again) steps that adjustment on
// the photo editor panel, by a large step with exactly Shift, a small one
// with exactly Alt, a normal one otherwise, when the panel targets a photo.
KeyPressResult handleBalanceStepKey(const GlobalKeyPress& press, const ProjectStoreView& store);

// Without modifiers, going down: "]" and "[" (by position) step to the next
// and previous look when the panel targets a photo and the project has more
// than one look; the base-look key, where the number-row mode gives it by
// position (the key right of "0" in split mode), takes the targeted photos
// back to no look.
KeyPressResult handleLookKey(const GlobalKeyPress& press, const ProjectStoreView& store);

// The fixed keys. Modifiers are not looked at (the handler has left Ctrl
// and Meta alone). Escape is left alone in the grid unless the lightbox is
// shown in the window; the audition key's repeats are claimed and send
// nothing; the arrows follow the pane focus: the stage's step the photos
// outside the grid, the sidebar's (or no pane's) always, the detail's and
// the inspector's never. Up and down arrows are never claimed.
KeyPressEffect<FixedKeyAction> fixedKeyEffect(const GlobalKeyPress& press, const ProjectFeature::State& state);

}  // namespace pelora
