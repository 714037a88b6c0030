# The sources of the form library that any platform builds; the platform's
# build adds its XML parser (xml_document.cpp here, the Windows layer's there).
set(VELMORA_FORMS_SOURCES
  answers.cpp
  application.cpp
  class_registry.cpp
  client_dataset.cpp
  combo_box.cpp
  component.cpp
  controls.cpp
  db_grid.cpp
  edit.cpp
  error.cpp
  filter_expression.cpp
  form.cpp
  form_driver.cpp
  form_view.cpp
  icon.cpp
  key_names.cpp
  modal_session.cpp
  read_file.cpp
  save_dialog.cpp
  scripted_driver.cpp
  xml_element.cpp
  xml_transform.cpp)
list(TRANSFORM VELMORA_FORMS_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
