// The main window and the animation it runs.
#pragma once

#include "application.h"
#include "button.h"
#include "check_box.h"
#include "form.h"
#include "image.h"

class TForm1 : public TForm {
 public:  // published: the layout binds these by name
  TImage* Image1 = nullptr;
  TButton* Button1 = nullptr;
  TCheckBox* Zoom1 = nullptr;
  TCheckBox* Stretch1 = nullptr;
  void FormCreate(TObject* Sender);
  void FormKeyPress(TObject* Sender, char& Key);
  void Button1Click(TObject* Sender);
  void Zoom1Click(TObject* Sender);
  void Stretch1Click(TObject* Sender);

 public:
  explicit TForm1(TComponent* Owner);
};

extern TForm1* Form1;

// Set by Esc, cleared by START; the animation reads it once per frame.
extern bool StopRequested;

// The animation loop: returns only once StopRequested has been seen set.
void RunAnimation();
