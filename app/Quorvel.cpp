/*
 * Sets up the application, then creates Form1, whose handlers run inside Run.
 */
#include "Quorvel.h"

#include "Unit1.h"

void StartQuorvel() {
  Application->Initialize();
  Application->SetTitle("Quorvel");
  Application->SetMainFormOnTaskBar(true);
  Application->CreateForm(Form1);
}

void QuorvelMain() {
  StartQuorvel();
  Application->Run();
}
