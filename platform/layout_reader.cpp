/*
 * Fills a form from a parsed layout. The form's own name and properties come first; then each
 * child is made by the factory for its class, added, bound to a published field and given its
 * properties. Fields left unbound are looked for once the children are done. The first mismatch
 * throws, and Apply undoes nothing it did before that.
 */
#include "layout_reader.h"

#include <functional>
#include <map>
#include <memory>
#include <set>

#include "button.h"
#include "check_box.h"
#include "form.h"
#include "image.h"

namespace {

[[noreturn]] void Fail(int line, const std::string& why) {
  throw ELayoutError("line " + std::to_string(line) + ": " + why);
}

using Factory = std::function<std::unique_ptr<TControl>(TForm*, const std::string&)>;

template <class C>
Factory Make() {
  return [](TForm* form, const std::string& name) { return std::make_unique<C>(form, name); };
}

const std::map<std::string, Factory>& Classes() {
  static const std::map<std::string, Factory> classes = {
      {"TButton", Make<TButton>()}, {"TCheckBox", Make<TCheckBox>()}, {"TImage", Make<TImage>()}};
  return classes;
}

}  // namespace

void LayoutReader::Apply(TForm& form, const LayoutObject& root) {
  if (root.className != form.ClassName())
    Fail(root.line, "the layout is for class " + root.className + ", not " + form.ClassName());
  form.SetName(root.name);
  // Done before the children, because they are given the form's font below.
  for (const LayoutProperty& p : root.properties)
    if (!form.ApplyProperty(p.name, p.value))
      Fail(p.value.line, "unknown property " + p.name + " of " + root.className + " " + root.name);

  // Starts with the form's own name, so a child cannot take that either.
  std::set<std::string> names = {root.name};
  for (const LayoutObject& child : root.children) {
    const auto factory = Classes().find(child.className);
    if (factory == Classes().end()) Fail(child.line, "unknown class " + child.className);
    if (!names.insert(child.name).second) Fail(child.line, "duplicate name " + child.name);
    if (!child.children.empty())
      Fail(child.children.front().line,
           child.className + " " + child.name + " cannot hold objects");

    TControl* control = form.InsertComponent(factory->second(&form, child.name));
    form.AddControl(control);
    if (!form.BindField(child.name, control))
      Fail(child.line,
           form.ClassName() + " has no published " + child.className + " " + child.name);
    // Comes before the child's own properties, so that it cannot overwrite what they set.
    control->SetFont(form.Font());
    for (const LayoutProperty& p : child.properties)
      if (!control->ApplyProperty(p.name, p.value))
        Fail(p.value.line,
             "unknown property " + p.name + " of " + child.className + " " + child.name);
  }

  const std::vector<std::string> missing = form.UnboundFields();
  if (!missing.empty()) Fail(root.line, "the layout has no component for " + missing.front());
  // Has to wait for the last child: in the test layouts Box comes after Go but has the lower
  // TabOrder.
  form.ApplyTabOrder();
}
