#include "Quorvel.h"

#include "Unit1.h"

void QuorvelMain() {
  Application->Initialize();
  Application->SetTitle("Quorvel");
  Application->SetMainFormOnTaskBar(true);
  Application->CreateForm(Form1);
  Application->Run();
}
