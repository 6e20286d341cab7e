-- Writes the coverage report of the generated Lua binding: what its open function registers
-- (class tables, functions, properties, constants, arrays), counted against the figures of the full
-- surface, and per class which functions are bound. Fails when the generated code uses a type name
-- that the binding's fixed list (registerScriptTypes) lacks, since such a type would never pass a
-- type check.
--
-- lua5.2 coverage.lua <generated binding .cpp> <LuaBindings.cpp> <report .md>

local FULL = { classes = 291, functions = 2016, properties = 235, constants = 504, arrays = 1, types = 306 }

local generatedPath, typesPath, reportPath = arg[1], arg[2], arg[3]
if not reportPath then
    io.stderr:write("usage: coverage.lua <binding.cpp> <LuaBindings.cpp> <report.md>\n")
    os.exit(2)
end

local function readFile(path)
    local f = assert(io.open(path, "r"))
    local text = f:read("*a")
    f:close()
    return text
end

-- The fixed type list: class names in registration order, then (after the marker) the types used
-- only as arguments and results.
local typesText = readFile(typesPath)
local listText = typesText:match("LUA_BINDING_TYPES_BEGIN(.-)LUA_BINDING_TYPES_END")
assert(listText, "no type list in " .. typesPath)
local classPart, argumentPart = listText:match("^(.-)LUA_BINDING_ARGUMENT_TYPES(.*)$")
assert(classPart, "no argument-type marker in " .. typesPath)
local expectedClasses, typeSet, typeCount = {}, {}, 0
for name in classPart:gmatch('"([^"]+)"') do
    expectedClasses[#expectedClasses + 1] = name
end
for name in listText:gmatch('"([^"]+)"') do
    if not typeSet[name] then
        typeCount = typeCount + 1
    end
    typeSet[name] = true
end

local code = readFile(generatedPath)

-- Type names the generated code registers for itself (its own list, replaced by ours at run time).
local unregistered = {}
local regTypes = code:match("static void tolua_reg_types %(lua_State%* tolua_S%)%s*(%b{})")
for name in (regTypes or ""):gmatch('tolua_usertype%(tolua_S,"([^"]+)"%)') do
    local plain = name:gsub("^const ", "")
    if not typeSet[plain] then
        unregistered[#unregistered + 1] = plain
    end
end

-- Walk the open function's registrations.
local openBody = code:match("TOLUA_API int%s+tolua_[%w_]+_open %(lua_State%* tolua_S%)%s*(%b{})")
assert(openBody, "no open function in " .. generatedPath)

local classes, classByName = {}, {}
local root = { name = "(global)", functions = {}, functionCount = 0, properties = 0, constants = 0, arrays = 0 }
local stack = {}
local totals = { classes = 0, functions = 0, properties = 0, constants = 0, arrays = 0 }

local function current()
    return stack[#stack] or root
end

for line in openBody:gmatch("[^\n]+") do
    local lname, tname, base = line:match('tolua_cclass%(tolua_S,"([^"]*)","([^"]*)","([^"]*)"')
    if lname then
        if not classByName[lname] then
            local entry = { name = lname, base = base, functions = {}, order = {}, functionCount = 0,
                            properties = 0, constants = 0, arrays = 0 }
            classes[#classes + 1] = entry
            classByName[lname] = entry
            totals.classes = totals.classes + 1
        end
    elseif line:match("tolua_beginmodule%(tolua_S,NULL%)") then
        stack[#stack + 1] = root
    elseif line:match('tolua_beginmodule%(tolua_S,"') then
        local name = line:match('tolua_beginmodule%(tolua_S,"([^"]*)"')
        stack[#stack + 1] = classByName[name] or { name = name, functions = {}, order = {}, functionCount = 0,
                                                  properties = 0, constants = 0, arrays = 0 }
    elseif line:match("tolua_endmodule%(tolua_S%)") then
        stack[#stack] = nil
    else
        local fname = line:match('tolua_function%(tolua_S,"([^"]*)"') or line:match('tolua_function_guarded%(tolua_S,"([^"]*)"')
        if fname then
            local m = current()
            if not m.functions[fname] then
                m.order = m.order or {}
                m.order[#m.order + 1] = fname
            end
            m.functions[fname] = (m.functions[fname] or 0) + 1
            m.functionCount = m.functionCount + 1
            totals.functions = totals.functions + 1
        elseif line:match("tolua_variable%(tolua_S,") then
            current().properties = current().properties + 1
            totals.properties = totals.properties + 1
        elseif line:match("tolua_constant%(tolua_S,") then
            current().constants = current().constants + 1
            totals.constants = totals.constants + 1
        elseif line:match("tolua_array%(tolua_S,") then
            current().arrays = current().arrays + 1
            totals.arrays = totals.arrays + 1
        end
    end
end

-- Classes of the full surface missing from the binding, and classes registered out of order.
local missing, position = {}, {}
for i, name in ipairs(expectedClasses) do
    position[name] = i
    if not classByName[name] then
        missing[#missing + 1] = name
    end
end
local outOfOrder, unknown, last = {}, {}, 0
for _, c in ipairs(classes) do
    local p = position[c.name]
    if not p then
        unknown[#unknown + 1] = c.name
    elseif p < last then
        outOfOrder[#outOfOrder + 1] = c.name
    else
        last = p
    end
end

local out = {}
local function put(...)
    out[#out + 1] = table.concat({ ... })
end
local function percent(n, full)
    return string.format("%.1f%%", 100 * n / full)
end
local function functionList(m)
    local parts = {}
    for _, name in ipairs(m.order or {}) do
        local n = m.functions[name]
        parts[#parts + 1] = n > 1 and string.format("%s (%d)", name, n) or name
    end
    return table.concat(parts, ", ")
end

put("# Lua binding coverage")
put("")
put("Generated by the build from the binding's declaration files (scripting/lua/bindings/*.pkg).")
put("Functions count every registration (overloads, `new`, `new_local`, `.call` and `delete` included);")
put("properties are `tolua_variable` registrations.")
put("")
put("| | bound | full surface | share |")
put("|---|---:|---:|---:|")
put("| class tables | ", totals.classes, " | ", FULL.classes, " | ", percent(totals.classes, FULL.classes), " |")
put("| functions | ", totals.functions, " | ", FULL.functions, " | ", percent(totals.functions, FULL.functions), " |")
put("| properties | ", totals.properties, " | ", FULL.properties, " | ", percent(totals.properties, FULL.properties), " |")
put("| constants | ", totals.constants, " | ", FULL.constants, " | ", percent(totals.constants, FULL.constants), " |")
put("| arrays | ", totals.arrays, " | ", FULL.arrays, " | ", percent(totals.arrays, FULL.arrays), " |")
put("| type names | ", typeCount, " | ", FULL.types, " | ", percent(typeCount, FULL.types), " |")
put("")
local withFunctions = 0
for _, c in ipairs(classes) do
    if c.functionCount > 0 or c.properties > 0 then
        withFunctions = withFunctions + 1
    end
end
put("Class tables with members: ", withFunctions, " of ", totals.classes,
    "; the others are registered with their base and no members yet.")
put("")
if #missing > 0 then
    put("Missing class tables: ", table.concat(missing, ", "), ".")
    put("")
end
if #outOfOrder > 0 then
    put("Out of registration order: ", table.concat(outOfOrder, ", "), ".")
    put("")
end
if #unknown > 0 then
    put("Class tables outside the type list: ", table.concat(unknown, ", "), ".")
    put("")
end
put("## Classes, in registration order")
put("")
put("| class | base | functions | properties | constants | bound functions |")
put("|---|---|---:|---:|---:|---|")
for _, c in ipairs(classes) do
    put("| ", c.name, " | ", c.base ~= "" and c.base or "-", " | ", c.functionCount, " | ",
        c.properties + c.arrays, " | ", c.constants, " | ", functionList(c), " |")
end
put("")
put("## Global entries")
put("")
put("Functions (", root.functionCount, "): ", functionList(root), ".")
put("")
put("Constants: ", root.constants, ".")
put("")

local f = assert(io.open(reportPath, "w"))
f:write(table.concat(out, "\n"))
f:close()

if #unregistered > 0 then
    io.stderr:write("coverage.lua: the generated binding uses type names that registerScriptTypes lacks: " ..
                    table.concat(unregistered, ", ") .. "\n")
    os.exit(1)
end
