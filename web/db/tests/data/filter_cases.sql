-- The filter conditions of trace_db_filter_test.cpp written by hand as WHERE
-- clauses over the table that SaveAs writes (the display names, blanks made
-- underscores). Each statement prints the case's name and the Row numbers it
-- keeps in ascending order, separated by blanks.
SELECT 'address_is', coalesce((SELECT group_concat(Row, ' ') FROM (SELECT Row FROM TraceTable WHERE Address IS 4096 ORDER BY Row)), '');
SELECT 'address_is_not', coalesce((SELECT group_concat(Row, ' ') FROM (SELECT Row FROM TraceTable WHERE Address IS NOT 4096 ORDER BY Row)), '');
SELECT 'address_above', coalesce((SELECT group_concat(Row, ' ') FROM (SELECT Row FROM TraceTable WHERE Address > 8192 ORDER BY Row)), '');
SELECT 'address_from', coalesce((SELECT group_concat(Row, ' ') FROM (SELECT Row FROM TraceTable WHERE Address >= 4096 ORDER BY Row)), '');
SELECT 'address_below', coalesce((SELECT group_concat(Row, ' ') FROM (SELECT Row FROM TraceTable WHERE Address < 4096 ORDER BY Row)), '');
SELECT 'address_up_to', coalesce((SELECT group_concat(Row, ' ') FROM (SELECT Row FROM TraceTable WHERE Address <= 4096 ORDER BY Row)), '');
SELECT 'function_glob', coalesce((SELECT group_concat(Row, ' ') FROM (SELECT Row FROM TraceTable WHERE Function GLOB '*init*' ORDER BY Row)), '');
SELECT 'function_not_glob', coalesce((SELECT group_concat(Row, ' ') FROM (SELECT Row FROM TraceTable WHERE Function NOT GLOB '*init*' ORDER BY Row)), '');
SELECT 'note_is_null', coalesce((SELECT group_concat(Row, ' ') FROM (SELECT Row FROM TraceTable WHERE Note IS NULL ORDER BY Row)), '');
SELECT 'note_is_not_null', coalesce((SELECT group_concat(Row, ' ') FROM (SELECT Row FROM TraceTable WHERE Note IS NOT NULL ORDER BY Row)), '');
SELECT 'address_hex', coalesce((SELECT group_concat(Row, ' ') FROM (SELECT Row FROM TraceTable WHERE Address IS 0x1000 ORDER BY Row)), '');
SELECT 'address_hex_negative', coalesce((SELECT group_concat(Row, ' ') FROM (SELECT Row FROM TraceTable WHERE Address > -0x1 ORDER BY Row)), '');
SELECT 'time_real', coalesce((SELECT group_concat(Row, ' ') FROM (SELECT Row FROM TraceTable WHERE Time > 13.5 ORDER BY Row)), '');
SELECT 'time_json_real', coalesce((SELECT group_concat(Row, ' ') FROM (SELECT Row FROM TraceTable WHERE Time <= 12.75 ORDER BY Row)), '');
SELECT 'time_exponent', coalesce((SELECT group_concat(Row, ' ') FROM (SELECT Row FROM TraceTable WHERE Time < 1.4e1 ORDER BY Row)), '');
SELECT 'value_bit_63', coalesce((SELECT group_concat(Row, ' ') FROM (SELECT Row FROM TraceTable WHERE Value IS 0x8000000000000001 ORDER BY Row)), '');
SELECT 'value_negative', coalesce((SELECT group_concat(Row, ' ') FROM (SELECT Row FROM TraceTable WHERE Value IS -9223372036854775807 ORDER BY Row)), '');
SELECT 'note_quoted', coalesce((SELECT group_concat(Row, ' ') FROM (SELECT Row FROM TraceTable WHERE Note IS '''quoted''' ORDER BY Row)), '');
SELECT 'status_text', coalesce((SELECT group_concat(Row, ' ') FROM (SELECT Row FROM TraceTable WHERE Trace_Status IS 'Trace Overflow' ORDER BY Row)), '');
SELECT 'nested', coalesce((SELECT group_concat(Row, ' ') FROM (SELECT Row FROM TraceTable WHERE Address >= 4096 AND (Function GLOB '*init*' OR Function IS 'main') ORDER BY Row)), '');
SELECT 'term_beside_and', coalesce((SELECT group_concat(Row, ' ') FROM (SELECT Row FROM TraceTable WHERE Address IS 4096 ORDER BY Row)), '');
SELECT 'empty_and_then_or', coalesce((SELECT group_concat(Row, ' ') FROM (SELECT Row FROM TraceTable WHERE Byte IS 0 OR Word IS 1 ORDER BY Row)), '');
SELECT 'row_number', coalesce((SELECT group_concat(Row, ' ') FROM (SELECT Row FROM TraceTable WHERE Row <= 3 ORDER BY Row)), '');
SELECT 'no_match', coalesce((SELECT group_concat(Row, ' ') FROM (SELECT Row FROM TraceTable WHERE Address IS 1 ORDER BY Row)), '');
