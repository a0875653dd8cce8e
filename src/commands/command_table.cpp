/*
 * Holds the static list of script commands, with the opcode, name, library form and operand
 * pattern of each row, and offers it as a whole or by name lookup. The rows are constant data, and
 * a set of constexpr checks walks them while the program is being built, so a row that breaks the
 * order, naming or pattern rules stops the build and no check is needed at run time. CommandTable
 * hands out the rows in opcode order, while FindCommand searches the same rows and returns a
 * pointer into them. Nothing here is changed after the build, so the two functions can be called
 * in any order.
 */
#include "commands/command_table.h"

#include <iterator>

namespace korva {

namespace {

// One row per command, sorted by opcode and sub-command. 0x000 is a second
// form of _end that forward scans do not stop at; scripts use 0x001.
constexpr CommandInfo kCommands[] = {
    {0x001, "_end", -1, LibKind::None, ""},
    {0x002, "_create_window", -1, LibKind::None, "VVVVVVVV"},
    {0x003, "_free_window", -1, LibKind::None, "V"},
    {0x004, "_load_grph256", -1, LibKind::None, "VVVVVVRT"},
    {0x005, "_load_grph16", -1, LibKind::None, "VVVVVVRVT"},
    {0x006, "_cls", -1, LibKind::None, "VVVVVVV"},
    {0x007, "_copy", -1, LibKind::None, "VVVVVVVVVV"},
    {0x008, "_wait", -1, LibKind::None, "V"},
    {0x011, "_wait_click", -1, LibKind::None, "V"},
    {0x017, "_load_so4", -1, LibKind::None, "T"},
    {0x018, "_get_window_pos", -1, LibKind::None, "VVRRRR"},
    {0x01D, "_gosub_text", -1, LibKind::None, "T"},
    {0x01E, "_return_text", -1, LibKind::None, ""},
    {0x01F, "_menu_insert", -1, LibKind::None, "VVVVT"},
    {0x020, "_menu_delete", -1, LibKind::None, "VV"},
    {0x021, "_menu_insert_popup", -1, LibKind::None, "VVVVT"},
    {0x022, "_menu_delete_popup", -1, LibKind::None, "VV"},
    {0x023, "_menu_check", -1, LibKind::None, "VVV"},
    {0x024, "_menu_enable", -1, LibKind::None, "VVV"},
    {0x025, "_menu_draw", -1, LibKind::None, ""},
    {0x027, "_menu_event_label", -1, LibKind::None, "L"},
    {0x028, "_menu_event_file", -1, LibKind::None, "T"},
    {0x029, "_menu_event_off", -1, LibKind::None, ""},
    {0x02A, "_get_menu_id", -1, LibKind::None, "R"},
    {0x02B, "_return_event", -1, LibKind::None, ""},
    {0x02C, "_return_event_text", -1, LibKind::None, ""},
    {0x033, "_message_box", -1, LibKind::None, "RVT"},
    {0x034, "_surface_exists", -1, LibKind::None, "RV"},
    {0x03C, "_set_drag_tolerance", -1, LibKind::None, "VV"},
    {0x04B, "_about_dialog", -1, LibKind::None, ""},
    {0x04C, "_dir_dialog", -1, LibKind::None, "RVVVTT"},
    {0x04D, "_input_dialog", -1, LibKind::None, "RVVVTTTT"},
    {0x04F, "_exit_event_label", -1, LibKind::None, "L"},
    {0x050, "_exit_event_file", -1, LibKind::None, "T"},
    {0x051, "_exit_event_off", -1, LibKind::None, ""},
    {0x052, "_get_exit_value", -1, LibKind::None, "R"},
    {0x053, "_get_time", -1, LibKind::None, "R"},
    {0x054, "_wait_until", -1, LibKind::None, "V"},
    {0x055, "_spin_until", -1, LibKind::None, "V"},
    {0x05A, "_find_window", -1, LibKind::None, "RTT"},
    {0x05B, "_show_window", -1, LibKind::None, "VV"},
    {0x05C, "_set_window_par", -1, LibKind::None, "V"},
    {0x060, "_get_desktop_size", -1, LibKind::None, "RR"},
    {0x065, "_get_cursor_pos", -1, LibKind::None, "RR"},
    {0x066, "_set_cursor_pos", -1, LibKind::None, "VV"},
    {0x068, "_client_to_screen", -1, LibKind::None, "RRVV"},
    {0x069, "_screen_to_client", -1, LibKind::None, "RRVV"},
    {0x06E, "_set_copy_pat_tiles", -1, LibKind::None, "VVVVVVVVVVVVVVVV"},
    {0x06F, "_set_active_window", -1, LibKind::None, "V"},
    {0x070, "_set_drag_margins_all", -1, LibKind::None, "VVVV"},
    {0x071, "_set_window_par2", -1, LibKind::None, "VV"},
    {0x072, "_get_system_metrics", -1, LibKind::None, "RV"},
    {0x073, "_move_window", -1, LibKind::None, "VVVV"},
    {0x074, "_set_window_drag", -1, LibKind::None, "VV"},
    {0x075, "_get_window_par", -1, LibKind::None, "RR"},
    {0x07E, "_change_display", -1, LibKind::None, "VVVVV"},
    {0x07F, "_restore_display_setting", -1, LibKind::None, ""},
    {0x080, "_test_display_mode", -1, LibKind::None, "RVVV"},
    {0x081, "_enum_display_mode", -1, LibKind::None, "RRRRV"},
    {0x082, "_get_device_caps", -1, LibKind::None, "RV"},
    {0x08E, "_run_fast_off", -1, LibKind::None, ""},
    {0x08F, "_run_fast_on", -1, LibKind::None, ""},
    {0x091, "_timer_event_label", -1, LibKind::None, "L"},
    {0x092, "_timer_event_file", -1, LibKind::None, "T"},
    {0x093, "_timer_event_off", -1, LibKind::None, ""},
    {0x094, "_set_timer_interval", -1, LibKind::None, "V"},
    {0x096, "_load_grph256b", -1, LibKind::None, "VVVVVVRVT"},
    {0x097, "_swap_surface_bitmap", -1, LibKind::None, "VV"},
    {0x098, "_redraw_rect", -1, LibKind::None, "VVVVV"},
    {0x099, "_set_drag_margins", -1, LibKind::None, "VVVVV"},
    {0x09D, "_get_surface_par", -1, LibKind::None, "RVV"},
    {0x09E, "_set_surface_par", -1, LibKind::None, "VVV"},
    {0x09F, "_display_changed", -1, LibKind::None, "RV"},
    {0x0A0, "_create_window2", -1, LibKind::None, "VVVVVVVVV"},
    {0x0A2, "_cls2", -1, LibKind::None, "VVVVVVV"},
    {0x0A3, "_load_grph24b", -1, LibKind::None, "VVVVVT[RRRR[V]]"},
    {0x0A4, "_recreate_surface", -1, LibKind::None, "VV"},
    {0x0A5, "_get_surface_bits", -1, LibKind::None, "RV"},
    {0x0A6, "_copy2", -1, LibKind::None, "VVVVVVVVVV"},
    {0x0A8, "_key_event_label", -1, LibKind::None, "L"},
    {0x0A9, "_key_event_file", -1, LibKind::None, "T"},
    {0x0AA, "_key_event_off", -1, LibKind::None, ""},
    {0x0AB, "_get_key_event", -1, LibKind::None, "RR"},
    {0x0AC, "_set_key_event_mask", -1, LibKind::None, "VV"},
    {0x0AD, "_get_key_event_mask", -1, LibKind::None, "RV"},
    {0x0AF, "_table_read", -1, LibKind::None, "RLV*"},
    {0x0B1, "_surface_window", -1, LibKind::None, "VV"},
    {0x0B2, "_get_copy_pat", -1, LibKind::None, "VVVVV"},
    {0x0B3, "_set_copy_pat", -1, LibKind::None, "VVVVV"},
    {0x0BA, "_debug_print", -1, LibKind::None, "T"},
    {0x0BB, "_debug_print_value", -1, LibKind::None, "TV"},
    {0x0CA, "_cls3", -1, LibKind::None, "VVVVVVV"},
    {0x0CB, "_copy3", -1, LibKind::None, "VVVVVVVVVV"},
    {0x0CC, "_cls4", -1, LibKind::None, "VVVVVVV"},
    {0x0CD, "_copy4", -1, LibKind::None, "VVVVVVVVVV"},
    {0x0D0, "_save_grph", 0, LibKind::Word, "VVVVVT[R]"},
    {0x0D2, "_get_here", -1, LibKind::None, "R"},
    {0x0D5, "_return_text_mode", -1, LibKind::None, "V"},
    {0x0D6, "_wait_release", -1, LibKind::None, "[V]"},
    {0x0E5, "_show_cursor", 0, LibKind::Byte, ""},
    {0x0E5, "_hide_cursor", 1, LibKind::Byte, ""},
    {0x0E5, "_activate_main_window", 2, LibKind::Byte, ""},
    {0x0E5, "_set_engine_ready", 3, LibKind::Byte, "VV"},
    {0x0E5, "_set_active", 4, LibKind::Byte, "V"},
    {0x0E5, "_get_sub_menu", 5, LibKind::Byte, "VV"},
    {0x0E5, "_get_sys_color", 6, LibKind::Byte, "RV"},
    {0x0E5, "_insert_bitmap_menu", 7, LibKind::Byte, "VVVVV"},
    {0x0E5, "_test_mutex", 8, LibKind::Byte, "RT"},
    {0x0E5, "_set_instance_mutex", 9, LibKind::Byte, "RT"},
    {0x0E5, "_exit_and_run", 10, LibKind::Byte, "TT"},
    {0x0E5, "_test_keys", 11, LibKind::Byte, "RV*"},
    {0x0E5, "_test_keys_in_window", 12, LibKind::Byte, "RV*"},
    {0x0E6, "_wheel_init", 0, LibKind::Byte, ""},
    {0x0E6, "_wheel_off", 1, LibKind::Byte, ""},
    {0x0E6, "_wheel_is_ready", 2, LibKind::Byte, "R"},
    {0x0E6, "_wheel_enable", 3, LibKind::Byte, ""},
    {0x0E6, "_wheel_disable", 4, LibKind::Byte, ""},
    {0x0E6, "_wheel_is_enabled", 5, LibKind::Byte, "R"},
    {0x0E6, "_wheel_clear_up", 6, LibKind::Byte, ""},
    {0x0E6, "_wheel_clear_down", 7, LibKind::Byte, ""},
    {0x0E6, "_wheel_set_up", 8, LibKind::Byte, "VVVV"},
    {0x0E6, "_wheel_set_down", 9, LibKind::Byte, "VVVV"},
    {0x0E8, "_call", -1, LibKind::None, ""},
    {0x0E9, "_call_landing", -1, LibKind::None, "LRV"},
    {0x0EA, "_return_mode", -1, LibKind::None, "V"},
    {0x200, "_let", -1, LibKind::None, "RV"},
    {0x201, "_let_not", -1, LibKind::None, "RV"},
    {0x202, "_let_neg", -1, LibKind::None, "RV"},
    {0x203, "_let_shl", -1, LibKind::None, "RVV"},
    {0x204, "_let_shr", -1, LibKind::None, "RVV"},
    {0x205, "_let_rol", -1, LibKind::None, "RVV"},
    {0x206, "_let_ror", -1, LibKind::None, "RVV"},
    {0x207, "_let_and", -1, LibKind::None, "RVV"},
    {0x208, "_let_or", -1, LibKind::None, "RVV"},
    {0x209, "_let_xor", -1, LibKind::None, "RVV"},
    {0x20A, "_let_bit_on", -1, LibKind::None, "RVV"},
    {0x20B, "_let_bit_off", -1, LibKind::None, "RVV"},
    {0x20C, "_let_add", -1, LibKind::None, "RVV"},
    {0x20D, "_let_sub", -1, LibKind::None, "RVV"},
    {0x20E, "_let_mul", -1, LibKind::None, "RVV"},
    {0x210, "_let_udiv", -1, LibKind::None, "RVV"},
    {0x211, "_let_div", -1, LibKind::None, "RVV"},
    {0x212, "_let_umod", -1, LibKind::None, "RVV"},
    {0x213, "_let_mod", -1, LibKind::None, "RVV"},
    {0x214, "_array_get", -1, LibKind::None, "RV*"},
    {0x215, "_array_set", -1, LibKind::None, "V*"},
    {0x216, "_push", -1, LibKind::None, "V"},
    {0x217, "_pop", -1, LibKind::None, "R"},
    {0x218, "_push_vars", -1, LibKind::None, "RR"},
    {0x219, "_pop_vars", -1, LibKind::None, "RR"},
    {0x21A, "_goto", -1, LibKind::None, "L"},
    {0x21B, "_gosub", -1, LibKind::None, "L"},
    {0x21C, "_return", -1, LibKind::None, ""},
    {0x21D, "_switch", -1, LibKind::None, "V"},
    {0x21E, "_endswitch", -1, LibKind::None, "DB"},
    {0x21F, "_case", -1, LibKind::None, "V"},
    {0x220, "_default", -1, LibKind::None, ""},
    {0x221, "_break", -1, LibKind::None, ""},
    {0x222, "_while", -1, LibKind::None, "V"},
    {0x224, "_endwhile", -1, LibKind::None, "D"},
    {0x225, "_do", -1, LibKind::None, ""},
    {0x226, "_loop", -1, LibKind::None, "DV"},
    {0x228, "_if", -1, LibKind::None, "V"},
    {0x22A, "_else", -1, LibKind::None, ""},
    {0x22B, "_elseif", -1, LibKind::None, "V"},
    {0x22D, "_endif", -1, LibKind::None, ""},
    {0x22E, "_for", -1, LibKind::None, "RVVV"},
    {0x22F, "_endfor", -1, LibKind::None, "DDDD"},
    {0x230, "_str_define", -1, LibKind::None, "VR"},
    {0x231, "_str_base", -1, LibKind::None, "RV"},
    {0x232, "_str_poke8", -1, LibKind::None, "VVV"},
    {0x233, "_str_poke16", -1, LibKind::None, "VVV"},
    {0x234, "_str_poke24", -1, LibKind::None, "VVV"},
    {0x235, "_str_poke32", -1, LibKind::None, "VVV"},
    {0x236, "_str_set_text", -1, LibKind::None, "VVT"},
    {0x237, "_str_set_text_z", -1, LibKind::None, "VVT"},
    {0x238, "_str_peek8", -1, LibKind::None, "RVV"},
    {0x239, "_str_peek16", -1, LibKind::None, "RVV"},
    {0x23A, "_str_peek24", -1, LibKind::None, "RVV"},
    {0x23B, "_str_peek32", -1, LibKind::None, "RVV"},
    {0x23C, "_rand", -1, LibKind::None, "RVV"},
    {0x23D, "_srand", -1, LibKind::None, "V"},
    {0x23E, "_clear_vars", -1, LibKind::None, "RR"},
    {0x23F, "_divmod", -1, LibKind::None, "RRVV"},
    {0x240, "_goto_value", -1, LibKind::None, "V"},
    {0x241, "_gosub_value", -1, LibKind::None, "V"},
    {0x242, "_on_goto", -1, LibKind::None, "VL*"},
    {0x243, "_on_gosub", -1, LibKind::None, "VL*"},
    {0x244, "_on_gosub_text", -1, LibKind::None, "VL*"},
    {0x245, "_label", -1, LibKind::None, "V"},
    {0x246, "_find_label", -1, LibKind::None, "RV"},
    {0x247, "_lib_call", -1, LibKind::None, "V"},
    {0x248, "_lib_loaded", -1, LibKind::None, "RV"},
    {0x249, "_lib_load", -1, LibKind::None, "VT"},
    {0x24A, "_lib_free", -1, LibKind::None, "V"},
    {0x24B, "_fill_vars", -1, LibKind::None, "RV[V[V]]"},
    {0x24C, "_copy_vars", -1, LibKind::None, "RRV[V[V]]"},
    {0x24D, "_eval", -1, LibKind::None, "VV*"},
    {0x24E, "_if_goto", -1, LibKind::None, "LV"},
    {0x24F, "_unless_goto", -1, LibKind::None, "LV"},
    {0x250, "_swap", -1, LibKind::None, "RR"},
    {0x251, "_let_label", -1, LibKind::None, "RL"},
    {0x252, "_compare", -1, LibKind::None, "RV*"},
    {0x253, "_clear_vars_by_value", -1, LibKind::None, "VV"},
    {0x254, "_fill_vars_by_value", -1, LibKind::None, "VV[V[V]]"},
    {0x255, "_copy_vars_by_value", -1, LibKind::None, "VVV[V[V]]"},
    {0x256, "_snapshot_to_vars", -1, LibKind::None, "RRV[V[V]]"},
    {0x257, "_snapshot_to_vars_by_value", -1, LibKind::None, "VVV[V[V]]"},
    {0x258, "_vars_to_snapshot", -1, LibKind::None, "RRV[V[V]]"},
    {0x259, "_vars_to_snapshot_by_value", -1, LibKind::None, "VVV[V[V]]"},
    {0x25A, "_snapshot_copy", -1, LibKind::None, "RRV[V[V]]"},
    {0x25B, "_snapshot_copy_by_value", -1, LibKind::None, "VVV[V[V]]"},
    {0x25C, "_inc", -1, LibKind::None, "R"},
    {0x25D, "_dec", -1, LibKind::None, "R"},
    {0x25E, "_not", -1, LibKind::None, "R"},
    {0x25F, "_neg", -1, LibKind::None, "R"},
    {0x260, "_shl", -1, LibKind::None, "RV"},
    {0x261, "_shr", -1, LibKind::None, "RV"},
    {0x262, "_rol", -1, LibKind::None, "RV"},
    {0x263, "_ror", -1, LibKind::None, "RV"},
    {0x264, "_and", -1, LibKind::None, "RV"},
    {0x265, "_or", -1, LibKind::None, "RV"},
    {0x266, "_xor", -1, LibKind::None, "RV"},
    {0x267, "_bit_on", -1, LibKind::None, "RV"},
    {0x268, "_bit_off", -1, LibKind::None, "RV"},
    {0x269, "_add", -1, LibKind::None, "RV"},
    {0x26A, "_sub", -1, LibKind::None, "RV"},
    {0x26B, "_mul", -1, LibKind::None, "RV"},
    {0x26D, "_udiv", -1, LibKind::None, "RV"},
    {0x26E, "_div", -1, LibKind::None, "RV"},
    {0x26F, "_umod", -1, LibKind::None, "RV"},
    {0x270, "_mod", -1, LibKind::None, "RV"},
    {0x273, "_let_sar", -1, LibKind::None, "RVV"},
    {0x274, "_sar", -1, LibKind::None, "RV"},
    {0x400, "_is_alnum", -1, LibKind::None, "RV"},
    {0x401, "_str_char_nonzero", -1, LibKind::None, "RVV"},
    {0x402, "_is_alpha", -1, LibKind::None, "RV"},
    {0x404, "_is_ascii", -1, LibKind::None, "RV"},
    {0x406, "_is_cntrl", -1, LibKind::None, "RV"},
    {0x408, "_iscsym_val", -1, LibKind::None, "RV"},
    {0x40A, "_iscsymf_val", -1, LibKind::None, "RV"},
    {0x40C, "_isdigit_val", -1, LibKind::None, "RV"},
    {0x40E, "_isprint_val", -1, LibKind::None, "RV"},
    {0x410, "_isgraph_val", -1, LibKind::None, "RV"},
    {0x412, "_ispunct_val", -1, LibKind::None, "RV"},
    {0x414, "_isspace_val", -1, LibKind::None, "RV"},
    {0x416, "_islower_val", -1, LibKind::None, "RV"},
    {0x418, "_isupper_val", -1, LibKind::None, "RV"},
    {0x41A, "_isxdigit_val", -1, LibKind::None, "RV"},
    {0x420, "_ismbbalnum_val", -1, LibKind::None, "RV"},
    {0x421, "_ismbbalnum_str", -1, LibKind::None, "RVV"},
    {0x422, "_ismbbalpha_val", -1, LibKind::None, "RV"},
    {0x423, "_ismbbalpha_str", -1, LibKind::None, "RVV"},
    {0x424, "_ismbbgraph_val", -1, LibKind::None, "RV"},
    {0x425, "_ismbbgraph_str", -1, LibKind::None, "RVV"},
    {0x426, "_ismbbkprint_val", -1, LibKind::None, "RV"},
    {0x427, "_ismbbkprint_str", -1, LibKind::None, "RVV"},
    {0x428, "_ismbbkalnum_val", -1, LibKind::None, "RV"},
    {0x429, "_ismbbkalnum_str", -1, LibKind::None, "RVV"},
    {0x42A, "_ismbbkpunct_val", -1, LibKind::None, "RV"},
    {0x42B, "_ismbbkpunct_str", -1, LibKind::None, "RVV"},
    {0x42C, "_ismbblead_val", -1, LibKind::None, "RV"},
    {0x42D, "_ismbblead_str", -1, LibKind::None, "RVV"},
    {0x42E, "_ismbbpunct_val", -1, LibKind::None, "RV"},
    {0x42F, "_ismbbpunct_str", -1, LibKind::None, "RVV"},
    {0x430, "_ismbbprint_val", -1, LibKind::None, "RV"},
    {0x431, "_ismbbprint_str", -1, LibKind::None, "RVV"},
    {0x432, "_ismbbtrail_val", -1, LibKind::None, "RV"},
    {0x433, "_ismbbtrail_str", -1, LibKind::None, "RVV"},
    {0x440, "_ismbcalpha_val", -1, LibKind::None, "RV"},
    {0x441, "_ismbcalpha_str", -1, LibKind::None, "RVV"},
    {0x442, "_ismbcdigit_val", -1, LibKind::None, "RV"},
    {0x443, "_ismbcdigit_str", -1, LibKind::None, "RVV"},
    {0x444, "_ismbchira_val", -1, LibKind::None, "RV"},
    {0x445, "_ismbchira_str", -1, LibKind::None, "RVV"},
    {0x446, "_ismbckata_val", -1, LibKind::None, "RV"},
    {0x447, "_ismbckata_str", -1, LibKind::None, "RVV"},
    {0x448, "_ismbcl0_val", -1, LibKind::None, "RV"},
    {0x449, "_ismbcl0_str", -1, LibKind::None, "RVV"},
    {0x44A, "_ismbcl1_val", -1, LibKind::None, "RV"},
    {0x44B, "_ismbcl1_str", -1, LibKind::None, "RVV"},
    {0x44C, "_ismbcl2_val", -1, LibKind::None, "RV"},
    {0x44D, "_ismbcl2_str", -1, LibKind::None, "RVV"},
    {0x44E, "_ismbclower_val", -1, LibKind::None, "RV"},
    {0x44F, "_ismbclower_str", -1, LibKind::None, "RVV"},
    {0x450, "_ismbclegal_val", -1, LibKind::None, "RV"},
    {0x451, "_ismbclegal_str", -1, LibKind::None, "RVV"},
    {0x452, "_ismbcprint_val", -1, LibKind::None, "RV"},
    {0x453, "_ismbcprint_str", -1, LibKind::None, "RVV"},
    {0x454, "_ismbcspace_val", -1, LibKind::None, "RV"},
    {0x455, "_ismbcspace_str", -1, LibKind::None, "RVV"},
    {0x456, "_ismbcsymbol_val", -1, LibKind::None, "RV"},
    {0x457, "_ismbcsymbol_str", -1, LibKind::None, "RVV"},
    {0x458, "_ismbcupper_val", -1, LibKind::None, "RV"},
    {0x459, "_ismbcupper_str", -1, LibKind::None, "RVV"},
    {0x45A, "_mbbtype_val", -1, LibKind::None, "RVV"},
    {0x45B, "_mbbtype_str", -1, LibKind::None, "RVVV"},
    {0x45C, "_mbsnbcnt_str", -1, LibKind::None, "RVVV"},
    {0x45D, "_strcat_text", -1, LibKind::None, "VT"},
    {0x45E, "_strcat_str", -1, LibKind::None, "VVV"},
    {0x45F, "_mbscat_text", -1, LibKind::None, "VT"},
    {0x460, "_mbscat_str", -1, LibKind::None, "VVV"},
    {0x461, "_strncat_text", -1, LibKind::None, "VTV"},
    {0x462, "_strncat_str", -1, LibKind::None, "VVVV"},
    {0x463, "_mbsncat_text", -1, LibKind::None, "VTV"},
    {0x464, "_mbsncat_str", -1, LibKind::None, "VVVV"},
    {0x465, "_strcpy_text", -1, LibKind::None, "VVT"},
    {0x466, "_strcpy_str", -1, LibKind::None, "VVVV"},
    {0x467, "_mbscpy_text", -1, LibKind::None, "VVT"},
    {0x468, "_mbscpy_str", -1, LibKind::None, "VVVV"},
    {0x469, "_strncpy_text", -1, LibKind::None, "VVTV"},
    {0x46A, "_strncpy_str", -1, LibKind::None, "VVVVV"},
    {0x46B, "_mbsncpy_text", -1, LibKind::None, "VVTV"},
    {0x46C, "_mbsncpy_str", -1, LibKind::None, "VVVVV"},
    {0x46D, "_atoi_text", -1, LibKind::None, "RT"},
    {0x46E, "_atoi_str", -1, LibKind::None, "RVV"},
    {0x46F, "_itoa_str", -1, LibKind::None, "RVVV"},
    {0x470, "_strcmp_text", -1, LibKind::None, "RVVT"},
    {0x471, "_strcmp_str", -1, LibKind::None, "RVVVV"},
    {0x472, "_stricmp_text", -1, LibKind::None, "RVVT"},
    {0x473, "_stricmp_str", -1, LibKind::None, "RVVVV"},
    {0x474, "_strncmp_text", -1, LibKind::None, "RVVVT"},
    {0x475, "_strncmp_str", -1, LibKind::None, "RVVVVV"},
    {0x476, "_strnicmp_text", -1, LibKind::None, "RVVVT"},
    {0x477, "_strnicmp_str", -1, LibKind::None, "RVVVVV"},
    {0x478, "_mbscmp_text", -1, LibKind::None, "RVVT"},
    {0x479, "_mbscmp_str", -1, LibKind::None, "RVVVV"},
    {0x47A, "_mbsicmp_text", -1, LibKind::None, "RVVT"},
    {0x47B, "_mbsicmp_str", -1, LibKind::None, "RVVVV"},
    {0x47C, "_mbsncmp_text", -1, LibKind::None, "RVVVT"},
    {0x47D, "_mbsncmp_str", -1, LibKind::None, "RVVVVV"},
    {0x47E, "_mbsnicmp_text", -1, LibKind::None, "RVVVT"},
    {0x47F, "_mbsnicmp_str", -1, LibKind::None, "RVVVVV"},
    {0x480, "_strlen_text", -1, LibKind::None, "RT"},
    {0x481, "_strlen_str", -1, LibKind::None, "RVV"},
    {0x482, "_mbslen_text", -1, LibKind::None, "RT"},
    {0x483, "_mbslen_str", -1, LibKind::None, "RVV"},
    {0x484, "_strcat_raw", -1, LibKind::None, "VT"},
    {0x485, "_mbscat_raw", -1, LibKind::None, "VT"},
    {0x486, "_strncat_raw", -1, LibKind::None, "VTV"},
    {0x487, "_mbsncat_raw", -1, LibKind::None, "VTV"},
    {0x488, "_strcpy_raw", -1, LibKind::None, "VVT"},
    {0x489, "_mbscpy_raw", -1, LibKind::None, "VVT"},
    {0x48A, "_strncpy_raw", -1, LibKind::None, "VVTV"},
    {0x48B, "_mbsncpy_raw", -1, LibKind::None, "VVTV"},
    {0x48C, "_atoi_raw", -1, LibKind::None, "RT"},
    {0x48D, "_strcmp_raw", -1, LibKind::None, "RVVT"},
    {0x48E, "_stricmp_raw", -1, LibKind::None, "RVVT"},
    {0x48F, "_strncmp_raw", -1, LibKind::None, "RVVVT"},
    {0x490, "_strnicmp_raw", -1, LibKind::None, "RVVVT"},
    {0x491, "_mbscmp_raw", -1, LibKind::None, "RVVT"},
    {0x492, "_mbsicmp_raw", -1, LibKind::None, "RVVT"},
    {0x493, "_mbsncmp_raw", -1, LibKind::None, "RVVVT"},
    {0x494, "_mbsnicmp_raw", -1, LibKind::None, "RVVVT"},
    {0x495, "_strlen_raw", -1, LibKind::None, "RT"},
    {0x496, "_mbslen_raw", -1, LibKind::None, "RT"},
};

// Written as a plain loop because the static_assert below needs a comparison that can run in a
// constant expression, which the C library's strcmp does not promise. Both pointers must be
// NUL-terminated strings; a null pointer in a row would make the evaluation fail and so stop the
// build.
constexpr bool SameName(const char* a, const char* b) {
    // The loop goes on while either string has characters left, so a name that is only the start
    // of another is not taken as equal. For "_let" and "_let_not" the fifth step compares the NUL
    // of the first with '_' of the second and returns false. It cannot run past the shorter
    // string, because its NUL differs from the character still left in the longer one.
    for (; *a != '\0' || *b != '\0'; ++a, ++b) {
        if (*a != *b)
            return false;
    }
    // Reached only when both strings end at the same position without a difference, which also
    // makes two empty strings equal.
    return true;
}

// Kinds are known letters, groups balance, '*' follows a kind.
constexpr bool ValidOperands(const char* p) {
    // Counts the optional groups still open. In "VVVVVT[RRRR[V]]" it rises to 1 at the first
    // bracket and to 2 at the second, then the two closing brackets bring it back to 0. Nesting of
    // this kind means that the inner operand can be given only when the outer ones are.
    int depth = 0;
    // NUL stands for "nothing read yet", which lets the '*' case reject a pattern that starts with
    // a star without a separate test for the first position.
    char previous = '\0';
    // The comma expression runs from left to right, so previous takes the current character before
    // p moves on. With the two swapped, previous would hold the character about to be examined and
    // the bracket and star tests would compare it with itself. An empty pattern skips the loop and
    // is valid, as for "_end", which takes no operands.
    for (; *p != '\0'; previous = *p, ++p) {
        switch (*p) {
        // The kind letters share one branch because the check is about spelling alone: it does not
        // look at how many operands there are or in which order the kinds come. In the handlers V
        // goes with EvalInt, R with EvalVarRef and T with GetStrOperand, so a wrong but known
        // letter still passes here and has to be caught by comparing the row with its handler.
        case 'V':
        case 'R':
        case 'T':
        case 'L':
        case 'B':
        case 'D':
            break;
        // Opening a group has no condition of its own: it may come first, as in "[V]", or directly
        // after another group. Whether it is closed again is settled by the final depth test.
        case '[':
            ++depth;
            break;
        case ']':
            // The depth is tested at each closing bracket and not only at the end, because "]V["
            // would come out at 0 although it is in the wrong order. The second half rejects "[]",
            // a group with nothing in it. The decrement sits on the left of the || so that it
            // takes place for each closing bracket, whatever the second test finds.
            if (--depth < 0 || previous == '[')
                return false;
            break;
        case '*':
            // A star repeats the kind just before it, so "RV*" is one R followed by a run of V. It
            // therefore needs a letter directly in front: "*V", "[*", "[V]*" and "V**" are all
            // refused. A starred kind inside a group, such as "[V*]", is accepted.
            if (previous == '\0' || previous == '[' || previous == ']' || previous == '*')
                return false;
            break;
        // A new kind letter has to be added to the case list above before a row can use it.
        // Lower-case letters, blanks and separators end up here too, so patterns are written
        // without spaces.
        default:
            return false;
        }
    }
    // Catches a group left open, such as "V[R", which ends at depth 1; too many closing brackets
    // have already returned false inside the loop.
    return depth == 0;
}

// Tests the rows in one pass, first each row by itself, then against its neighbour for order and
// against the rows before it for its name. It returns at the first broken rule, and since it
// yields only a bool, the build error cannot tell which row or rule it was; after a failure, look
// first at the rows last edited.
constexpr bool TableIsWellFormed() {
    const std::size_t count = std::size(kCommands);
    for (std::size_t i = 0; i < count; ++i) {
        const CommandInfo& c = kCommands[i];
        // The first-character test also refuses an empty name, whose first character is the NUL.
        // The underscore is part of the stored name, so lookups have to include it.
        if (c.name[0] != '_' || !ValidOperands(c.operands))
            return false;
        // Both sides must agree: a row outside the libraries carries a negative sub-command, and a
        // library row carries one of 0 or more. For "_end" both sides are true, for "_save_grph"
        // with sub-command 0 both are false, and either passes. A library row left at -1, or a
        // plain row given a 0, makes them differ and fails.
        if ((c.lib == LibKind::None) != (c.subCommand < 0))
            return false;
        // A byte sub-command has to fit in 0 to 255, the lower end being covered by the test
        // before. Rows of the Word kind have no upper limit here.
        if (c.lib == LibKind::Byte && c.subCommand > 0xFF)
            return false;
        // The first row has no neighbour above it, and as i is unsigned, i - 1 would wrap to a
        // huge index there.
        if (i > 0) {
            const CommandInfo& p = kCommands[i - 1];
            // Orders the rows by opcode first and by sub-command within an opcode. The >= makes
            // the order strict, so it also rules out duplicates: two plain rows with the same
            // opcode both hold -1 and fail, while the 0x0E5 rows pass because their sub-commands
            // rise from 0 to 12. Gaps are allowed, as between 0x008 and 0x011. Comparing
            // neighbours is enough, since a strict order between each pair of neighbours holds for
            // the whole table.
            if (p.opcode > c.opcode || (p.opcode == c.opcode && p.subCommand >= c.subCommand))
                return false;
        }
        // Names follow no order, so each one is compared with those of all earlier rows. The work
        // grows with the square of the table: 400 rows would need 400 * 399 / 2 = 79,800
        // comparisons, all done by the compiler, which may have a limit on the steps of one
        // constant evaluation. The test matters to FindCommand, which stops at the first match and
        // could never return a second row with the same name.
        for (std::size_t j = 0; j < i; ++j) {
            if (SameName(kCommands[j].name, c.name))
                return false;
        }
    }
    return true;
}

// The whole check runs here, at build time, and leaves no code to call at start-up. The same
// message also appears when the sub-command and library kind of a row do not fit together, so
// check those columns too if order, names and patterns look right.
static_assert(TableIsWellFormed(),
              "command table: rows must be sorted, named uniquely and use known operand kinds");

} // namespace

// The span takes its length from the array, so added rows are included without a count to keep up
// to date. It refers to static storage and stays valid for the whole run, and callers can rely on
// the order checked above, for instance to search by opcode or to treat rows with the same opcode
// as one block.
std::span<const CommandInfo> CommandTable() {
    return kCommands;
}

// Goes through the rows from the top, so the cost grows with the table; the order by opcode is of
// no help when searching by name. The match is exact, with case and leading underscore: "_let"
// gives the row of opcode 0x200, while "let" and "_LET" give null. The name need not be
// NUL-terminated, so a piece of a longer text can be passed without copying it.
const CommandInfo* FindCommand(std::string_view name) {
    // The loop variable has to be a reference, because its address is returned: it must be that of
    // the table row, not of a copy that is gone when the function ends.
    for (const CommandInfo& c : kCommands) {
        // The string_view comparison takes the length into account, so neither a prefix nor a
        // longer name matches by accident.
        if (name == c.name)
            return &c;
    }
    // An unknown name is an ordinary result and not an error here, so callers have to test for
    // null before they use the row. An empty name ends here as well, since no row has one.
    return nullptr;
}

} // namespace korva
