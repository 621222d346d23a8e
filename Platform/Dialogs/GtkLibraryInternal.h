// GTK's entry points that the dialogs use, looked up when the first dialog is
// made rather than linked: linked, GTK and the thirty libraries under it were
// loaded at every start, though only the world editor's dialogs need
// them. The dialog files reach these through GtkInternal.h, which turns each
// call into a call through the process's table.
#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <vector>

// Every GTK, GDK and GLib function the dialog files call, the ones GTK's own
// macros call (type checks of the casts, g_signal_connect) included; each
// becomes a member of the same name holding the library's address.
#define ORVANE_GTK_ENTRY_POINTS(X)                                                                 \
    X(g_free)                                                                                      \
    X(g_list_free)                                                                                 \
    X(g_object_set)                                                                                \
    X(g_object_unref)                                                                              \
    X(g_signal_connect_data)                                                                       \
    X(g_signal_handlers_disconnect_matched)                                                        \
    X(g_signal_stop_emission_by_name)                                                              \
    X(g_type_check_instance_cast)                                                                  \
    X(g_usleep)                                                                                    \
    X(g_utf8_offset_to_pointer)                                                                    \
    X(g_utf8_strlen)                                                                               \
    X(gdk_pixbuf_get_pixels)                                                                       \
    X(gdk_pixbuf_get_rowstride)                                                                    \
    X(gdk_pixbuf_get_type)                                                                         \
    X(gdk_pixbuf_new)                                                                              \
    X(gdk_pixbuf_scale_simple)                                                                     \
    X(gdk_screen_get_default)                                                                      \
    X(gdk_window_get_origin)                                                                       \
    X(gtk_box_new)                                                                                 \
    X(gtk_button_get_label)                                                                        \
    X(gtk_button_get_type)                                                                         \
    X(gtk_button_new_with_label)                                                                   \
    X(gtk_button_set_always_show_image)                                                            \
    X(gtk_button_set_image)                                                                        \
    X(gtk_button_set_label)                                                                        \
    X(gtk_cell_layout_get_cells)                                                                   \
    X(gtk_cell_layout_get_type)                                                                    \
    X(gtk_cell_renderer_get_type)                                                                  \
    X(gtk_cell_renderer_pixbuf_new)                                                                \
    X(gtk_cell_renderer_text_new)                                                                  \
    X(gtk_check_button_new_with_label)                                                             \
    X(gtk_color_chooser_dialog_new)                                                                \
    X(gtk_color_chooser_get_rgba)                                                                  \
    X(gtk_color_chooser_get_type)                                                                  \
    X(gtk_color_chooser_set_rgba)                                                                  \
    X(gtk_color_chooser_set_use_alpha)                                                             \
    X(gtk_combo_box_get_active)                                                                    \
    X(gtk_combo_box_get_model)                                                                     \
    X(gtk_combo_box_get_type)                                                                      \
    X(gtk_combo_box_set_active)                                                                    \
    X(gtk_combo_box_text_append_text)                                                              \
    X(gtk_combo_box_text_get_type)                                                                 \
    X(gtk_combo_box_text_new)                                                                      \
    X(gtk_combo_box_text_remove_all)                                                               \
    X(gtk_css_provider_load_from_data)                                                             \
    X(gtk_css_provider_new)                                                                        \
    X(gtk_container_add)                                                                           \
    X(gtk_container_get_type)                                                                      \
    X(gtk_dialog_get_type)                                                                         \
    X(gtk_dialog_run)                                                                              \
    X(gtk_disable_setlocale)                                                                       \
    X(gtk_editable_insert_text)                                                                    \
    X(gtk_entry_get_text)                                                                          \
    X(gtk_entry_get_type)                                                                          \
    X(gtk_entry_new)                                                                               \
    X(gtk_entry_set_text)                                                                          \
    X(gtk_entry_set_width_chars)                                                                   \
    X(gtk_events_pending)                                                                          \
    X(gtk_file_chooser_add_filter)                                                                 \
    X(gtk_file_chooser_dialog_new)                                                                 \
    X(gtk_file_chooser_get_filename)                                                               \
    X(gtk_file_chooser_get_type)                                                                   \
    X(gtk_file_chooser_set_current_folder)                                                         \
    X(gtk_file_chooser_set_current_name)                                                           \
    X(gtk_file_chooser_set_do_overwrite_confirmation)                                              \
    X(gtk_file_chooser_set_filename)                                                               \
    X(gtk_file_filter_add_pattern)                                                                 \
    X(gtk_file_filter_new)                                                                         \
    X(gtk_file_filter_set_name)                                                                    \
    X(gtk_fixed_get_type)                                                                          \
    X(gtk_fixed_move)                                                                              \
    X(gtk_fixed_new)                                                                               \
    X(gtk_fixed_put)                                                                               \
    X(gtk_frame_get_label)                                                                         \
    X(gtk_frame_get_type)                                                                          \
    X(gtk_frame_new)                                                                               \
    X(gtk_frame_set_label)                                                                         \
    X(gtk_image_new_from_pixbuf)                                                                   \
    X(gtk_init_check)                                                                              \
    X(gtk_label_get_text)                                                                          \
    X(gtk_label_get_type)                                                                          \
    X(gtk_label_new)                                                                               \
    X(gtk_label_set_text)                                                                          \
    X(gtk_label_set_xalign)                                                                        \
    X(gtk_list_store_clear)                                                                        \
    X(gtk_list_store_insert)                                                                       \
    X(gtk_list_store_newv)                                                                         \
    X(gtk_list_store_remove)                                                                       \
    X(gtk_list_store_set)                                                                          \
    X(gtk_main_iteration_do)                                                                       \
    X(gtk_notebook_get_current_page)                                                               \
    X(gtk_notebook_get_n_pages)                                                                    \
    X(gtk_notebook_get_type)                                                                       \
    X(gtk_notebook_insert_page)                                                                    \
    X(gtk_notebook_new)                                                                            \
    X(gtk_notebook_set_current_page)                                                               \
    X(gtk_notebook_set_scrollable)                                                                 \
    X(gtk_progress_bar_get_type)                                                                   \
    X(gtk_progress_bar_new)                                                                        \
    X(gtk_progress_bar_set_fraction)                                                               \
    X(gtk_radio_button_get_group)                                                                  \
    X(gtk_radio_button_get_type)                                                                   \
    X(gtk_radio_button_new_with_label)                                                             \
    X(gtk_range_get_type)                                                                          \
    X(gtk_range_get_value)                                                                         \
    X(gtk_range_set_range)                                                                         \
    X(gtk_range_set_value)                                                                         \
    X(gtk_scale_get_type)                                                                          \
    X(gtk_scale_new_with_range)                                                                    \
    X(gtk_scale_set_digits)                                                                        \
    X(gtk_scale_set_draw_value)                                                                    \
    X(gtk_scrolled_window_get_type)                                                                \
    X(gtk_scrolled_window_new)                                                                     \
    X(gtk_scrolled_window_set_policy)                                                              \
    X(gtk_style_context_add_class)                                                                 \
    X(gtk_style_context_add_provider_for_screen)                                                   \
    X(gtk_style_provider_get_type)                                                                 \
    X(gtk_toggle_button_get_active)                                                                \
    X(gtk_toggle_button_get_type)                                                                  \
    X(gtk_toggle_button_set_active)                                                                \
    X(gtk_tree_model_get)                                                                          \
    X(gtk_tree_model_get_iter)                                                                     \
    X(gtk_tree_model_get_path)                                                                     \
    X(gtk_tree_model_get_type)                                                                     \
    X(gtk_tree_model_iter_n_children)                                                              \
    X(gtk_tree_model_iter_nth_child)                                                               \
    X(gtk_tree_path_free)                                                                          \
    X(gtk_tree_path_get_indices)                                                                   \
    X(gtk_tree_row_reference_free)                                                                 \
    X(gtk_tree_row_reference_get_path)                                                             \
    X(gtk_tree_row_reference_new)                                                                  \
    X(gtk_tree_row_reference_valid)                                                                \
    X(gtk_tree_selection_count_selected_rows)                                                      \
    X(gtk_tree_selection_get_selected)                                                             \
    X(gtk_tree_selection_iter_is_selected)                                                         \
    X(gtk_tree_selection_select_all)                                                               \
    X(gtk_tree_selection_select_iter)                                                              \
    X(gtk_tree_selection_select_path)                                                              \
    X(gtk_tree_selection_set_mode)                                                                 \
    X(gtk_tree_selection_unselect_all)                                                             \
    X(gtk_tree_selection_unselect_iter)                                                            \
    X(gtk_tree_store_append)                                                                       \
    X(gtk_tree_store_clear)                                                                        \
    X(gtk_tree_store_new)                                                                          \
    X(gtk_tree_store_remove)                                                                       \
    X(gtk_tree_store_set)                                                                          \
    X(gtk_tree_view_append_column)                                                                 \
    X(gtk_tree_view_column_add_attribute)                                                          \
    X(gtk_tree_view_column_new)                                                                    \
    X(gtk_tree_view_column_new_with_attributes)                                                    \
    X(gtk_tree_view_column_pack_start)                                                             \
    X(gtk_tree_view_column_set_fixed_width)                                                        \
    X(gtk_tree_view_column_set_sizing)                                                             \
    X(gtk_tree_view_expand_to_path)                                                                \
    X(gtk_tree_view_get_bin_window)                                                                \
    X(gtk_tree_view_get_column)                                                                    \
    X(gtk_tree_view_get_cursor)                                                                    \
    X(gtk_tree_view_get_path_at_pos)                                                               \
    X(gtk_tree_view_get_selection)                                                                 \
    X(gtk_tree_view_get_type)                                                                      \
    X(gtk_tree_view_new_with_model)                                                                \
    X(gtk_tree_view_set_cursor)                                                                    \
    X(gtk_tree_view_set_headers_clickable)                                                         \
    X(gtk_tree_view_set_headers_visible)                                                           \
    X(gtk_widget_destroy)                                                                          \
    X(gtk_widget_get_allocated_height)                                                             \
    X(gtk_widget_get_allocated_width)                                                              \
    X(gtk_widget_get_sensitive)                                                                    \
    X(gtk_widget_get_style_context)                                                                \
    X(gtk_widget_get_visible)                                                                      \
    X(gtk_widget_get_window)                                                                       \
    X(gtk_widget_grab_focus)                                                                       \
    X(gtk_widget_hide)                                                                             \
    X(gtk_widget_is_visible)                                                                       \
    X(gtk_widget_set_sensitive)                                                                    \
    X(gtk_widget_set_size_request)                                                                 \
    X(gtk_widget_set_tooltip_text)                                                                 \
    X(gtk_widget_show)                                                                             \
    X(gtk_widget_show_all)                                                                         \
    X(gtk_widget_translate_coordinates)                                                            \
    X(gtk_window_deiconify)                                                                        \
    X(gtk_window_get_type)                                                                         \
    X(gtk_window_iconify)                                                                          \
    X(gtk_window_move)                                                                             \
    X(gtk_window_new)                                                                              \
    X(gtk_window_present)                                                                          \
    X(gtk_window_resize)                                                                           \
    X(gtk_window_set_resizable)                                                                    \
    X(gtk_window_set_title)

namespace Platform::Dialogs {

// Holds the addresses of the GTK, GDK and GLib functions the dialogs call, so that they run
// without being linked against those libraries. One list of names drives both the members here and
// the lookups in Load, which opens the libraries, fills a fresh table name by name and gives it up
// at the first one missing. OpenGtk runs Load once for the process and puts the result in g_gtk,
// where it stays to the end. A call through the table is therefore valid only after OpenGtk has
// returned true. The table holds bare addresses and no library handle, so destroying one unloads
// nothing.
class GtkLibrary {
public:
// Turns a listed name into a pointer member whose type comes from GTK's own declaration: g_free,
// which takes a gpointer and returns nothing, gives a member g_free of type void (*)(gpointer),
// null at first. The operand of decltype is not evaluated, so naming the function here asks
// nothing of the linker. The leading :: picks the global function rather than the member of the
// same name being declared. A listed name that the included headers don't declare stops the build
// here. The names must still mean GTK's functions at this point, so a macro that redirects them
// has to be defined after this class.
#define ORVANE_GTK_MEMBER(name) decltype(&::name) name = nullptr;
    // Expands to one member for each name in the list. Load expands the same list with its lookup
    // macro, so a name added there gets its member and its lookup together and needs no edit here.
    // Each name is also a demand on the installed library: if a single one is not found, Load
    // returns null and OpenGtk fails, even if no dialog in use would have called that function. In
    // return, a table that Load hands out has no null member, so callers need not test single
    // entries.
    ORVANE_GTK_ENTRY_POINTS(ORVANE_GTK_MEMBER)
#undef ORVANE_GTK_MEMBER

    // The library the headers were built against; GDK, GLib and the rest come
    // with it as its own dependencies.
    static std::vector<std::string> DefaultNames();
    // Every entry point from the named libraries (and those they depend on);
    // null, with `error` naming the library or the entry point missing, when
    // one is not there. After a success the libraries stay loaded: GTK cannot
    // be unloaded once it has run.
    static std::unique_ptr<GtkLibrary> Load(const std::vector<std::string>& names,
                                            std::string& error);

    // Declaring the copy constructor, even as deleted, also keeps the compiler from supplying a
    // move constructor, so a table can be neither copied nor moved. It changes hands only by
    // pointer: Load returns it in a unique_ptr, and OpenGtk releases that pointer into g_gtk. The
    // address in g_gtk thus stays the address of the object Load filled.
    GtkLibrary(const GtkLibrary&) = delete;
    // With assignment deleted too, a whole table cannot be overwritten by another. The entries are
    // written one by one in Load, before anyone else can see the object, and g_gtk then offers it
    // as const, so code using that pointer cannot change an entry.
    GtkLibrary& operator=(const GtkLibrary&) = delete;

private:
    // Private, so that a table can be made only inside the class, which here means in Load; other
    // code cannot construct one whose entries are all still null. This is also why Load uses new
    // directly: std::make_unique would call the constructor from outside the class and not
    // compile. The null initialisers of the members do the rest, so an entry not yet looked up is
    // null rather than indeterminate.
    GtkLibrary() = default;
};

// The process's copy of the default library, loaded by the first call and kept
// to the end; false, with `error` naming what is missing, when it cannot be.
// Later calls give the first call's answer.
bool OpenGtk(std::string& error);

// The table OpenGtk filled; null before it succeeded. Nothing calls GTK before
// then: every call is made on a dialog or control, or after EnsureGtk.
extern const GtkLibrary* g_gtk;

} // namespace Platform::Dialogs
