-- Writes the coverage report of the generated Lua binding: what its open function registers
-- (class tables, functions, properties, constants, arrays), counted against the figures of the full
-- surface, and per class which functions are bound. Fails when the generated code uses a type name
-- that the binding's fixed list (registerScriptTypes) lacks, since such a type would never pass a
-- type check.
--
-- With the engine's 2.1 surface (lua-surface-2.1.txt) as a fourth argument, a last section lists
-- where the bound surface drifts from it: members missing and members whose shape differs.
--
-- lua5.2 coverage.lua <generated binding .cpp> <LuaBindings.cpp> <report .md> [<2.1 surface>]

local FULL = { classes = 291, functions = 2016, properties = 235, constants = 504, arrays = 1, types = 306 }

local generatedPath, typesPath, reportPath, surfacePath = arg[1], arg[2], arg[3], arg[4]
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
        local fname, cname = line:match('tolua_function_guarded%(tolua_S,"([^"]*)",([%w_]+)')
        if not fname then
            fname, cname = line:match('tolua_function%(tolua_S,"([^"]*)",([%w_]+)')
        end
        if fname then
            local m = current()
            m.natives = m.natives or {}
            m.natives[fname] = m.natives[fname] or {}
            table.insert(m.natives[fname], cname)
            if not m.functions[fname] then
                m.order = m.order or {}
                m.order[#m.order + 1] = fname
            end
            m.functions[fname] = (m.functions[fname] or 0) + 1
            m.functionCount = m.functionCount + 1
            totals.functions = totals.functions + 1
        elseif line:match("tolua_variable%(tolua_S,") then
            current().propertyNames = current().propertyNames or {}
            current().propertyNames[line:match('tolua_variable%(tolua_S,"([^"]*)"') or ""] = true
            current().properties = current().properties + 1
            totals.properties = totals.properties + 1
        elseif line:match("tolua_constant%(tolua_S,") then
            current().constantNames = current().constantNames or {}
            current().constantNames[line:match('tolua_constant%(tolua_S,"([^"]*)"') or ""] = true
            current().constants = current().constants + 1
            totals.constants = totals.constants + 1
        elseif line:match("tolua_array%(tolua_S,") then
            current().propertyNames = current().propertyNames or {}
            current().propertyNames[line:match('tolua_array%(tolua_S,"([^"]*)"') or ""] = true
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

-- Drift from the engine's 2.1 surface.
if surfacePath then
    -- The shape of each generated function: class function or method, argument kinds (optional
    -- ones marked) and the number of results, read from its argument checks and its return.
    local shapes = {}
    for cname, body in code:gmatch("\nstatic int (tolua_[%w_]+)%(lua_State%* tolua_S%)\n(%b{})") do
        local checks = body:match("if %((.-)\n%s*%)\n%s*goto tolua_lerror") or ""
        local shape = { args = {}, required = 0, static = false, self = nil }
        local byIndex = {}
        for call in checks:gmatch("[%w_]+%b()") do
            local fn, params = call:match("^([%w_]+)(%b())$")
            local idx = tonumber(params:match("^%(tolua_S,(%-?%d+)"))
            local kind, optional
            if fn == "tolua_isusertable" then
                shape.static = idx == 1
                byIndex[idx] = { kind = "class", optional = false }
            elseif fn == "tolua_isusertype" then
                local t, def = params:match('TOLUA_TYPE%("([^"]+)"%),(%d)')
                if not t then
                    t, def = params:match('"([^"]+)",(%d)')
                end
                kind, optional = (t or "?"):gsub("^const ", ""), def == "1"
                if idx == 1 then
                    -- The object of a method (or the first argument of a global function).
                    shape.self = kind
                end
            elseif fn == "tolua_isnumber" or fn == "tolua_isstring" or fn == "tolua_isboolean"
                or fn == "tolua_istable" or fn == "tolua_isvalue" or fn == "toluafix_isfunction" then
                local def = fn == "toluafix_isfunction" and params:match('"LUA_FUNCTION",(%d)') or params:match("^%(tolua_S,%-?%d+,(%d)")
                kind = ({ tolua_isnumber = "number", tolua_isstring = "string", tolua_isboolean = "boolean",
                          tolua_istable = "table", tolua_isvalue = "any", toluafix_isfunction = "function" })[fn]
                optional = def == "1"
            end
            if fn == "tolua_isnoobj" then
                shape.total = idx - 1
            elseif kind and idx and idx > 0 then
                byIndex[idx] = { kind = kind, optional = optional }
            end
        end
        -- An argument the generator takes as it comes (lua_Object) has no check of its own.
        for i = 1, shape.total or 0 do
            shape.args[i] = byIndex[i] or { kind = "any", optional = false }
            if not shape.args[i].optional then
                shape.required = i
            end
        end
        shape.results = tonumber(body:match("\n%s*return (%d+);")) or 0
        shapes[cname] = shape
    end

    local function isA(name, ancestor)
        local seen = {}
        while name and name ~= "" and not seen[name] do
            if name == ancestor then
                return true
            end
            seen[name] = true
            name = classByName[name] and classByName[name].base
        end
        return false
    end
    local function accepts(have, want)
        if have == want or have == "any" then
            return true
        end
        local scalar = { number = true, string = true, boolean = true, ["function"] = true, userdata = true, table = true }
        if scalar[have] or scalar[want] then
            return false
        end
        return isA(want, have)
    end
    -- Whether a registration of the bound surface takes a call with these argument kinds and gives
    -- at least `results` values.
    local function takes(shape, member, static, args, results)
        local skip = (member and (shape.static or shape.self)) and 1 or 0
        if member and shape.static ~= static then
            return false
        end
        if #args < shape.required - skip or #args > #shape.args - skip then
            return false
        end
        for i, kind in ipairs(args) do
            if not accepts(shape.args[i + skip].kind, kind) then
                return false
            end
        end
        return shape.results >= results
    end

    -- The 2.1 registrations, grouped by class and member (overloads together).
    local order, members = {}, {}
    for line in readFile(surfacePath):gmatch("[^\n]+") do
        if not line:match("^#") then
            local fields = {}
            for field in (line .. "\t"):gmatch("([^\t]*)\t") do
                fields[#fields + 1] = field
            end
            local cls, member, kind, args, results = fields[1], fields[2], fields[3], fields[4] or "", fields[5] or ""
            local key = cls .. "\t" .. member .. "\t" .. kind
            if not members[key] then
                members[key] = { cls = cls, member = member, kind = kind, forms = {} }
                order[#order + 1] = key
            end
            if fields[6] and fields[6] ~= "" then
                members[key].leftOut = fields[6]
            end
            local list = {}
            for a in args:gmatch("[^,]+") do
                list[#list + 1] = a
            end
            local n = 0
            for _ in results:gmatch("[^,]+") do
                n = n + 1
            end
            table.insert(members[key].forms, { args = list, results = n, text = "(" .. args .. ")" .. (n > 0 and " -> " .. results or "") })
        end
    end

    local function lookup(cls, member)
        local name, seen = cls, {}
        while name and name ~= "" and not seen[name] do
            seen[name] = true
            local m = name == "-" and root or classByName[name]
            if not m then
                return nil, false
            end
            if m.natives and m.natives[member] then
                return m.natives[member], name ~= cls
            end
            if name == "-" then
                return nil, false
            end
            name = m.base
        end
        return nil, false
    end

    local drift, byClass, counts = {}, {}, { missing = 0, shape = 0, properties = 0, constants = 0, classes = 0 }
    -- What the host leaves out on purpose is listed apart, once per class and reason.
    local leftOut, leftOutSeen = {}, {}
    local function leave(cls, text, reason)
        local row = (cls == "-" and "(global)" or cls) .. ": " .. text .. " - " .. reason
        if not leftOutSeen[row] then
            leftOutSeen[row] = true
            leftOut[#leftOut + 1] = row
        end
    end
    local function note(cls, text)
        if not byClass[cls] then
            byClass[cls] = {}
            drift[#drift + 1] = cls
        end
        if text then
            table.insert(byClass[cls], text)
        end
    end
    local missingConstants = {}
    for _, key in ipairs(order) do
        local m = members[key]
        local home = m.cls == "-" and root or classByName[m.cls]
        if m.leftOut then
            if not home then
                leave(m.cls, "no class table", m.leftOut)
            elseif m.kind == "p" and not (home.propertyNames and home.propertyNames[m.member]) then
                leave(m.cls, "property `" .. m.member .. "` missing", m.leftOut)
            elseif m.kind ~= "p" and m.kind ~= "k" and not lookup(m.cls, m.member) then
                leave(m.cls, "`" .. m.member .. "` missing", m.leftOut)
            end
        elseif not home then
            if not byClass[m.cls] then
                counts.classes = counts.classes + 1
                note(m.cls, "no class table")
            end
        elseif m.kind == "k" then
            if not (home.constantNames and home.constantNames[m.member]) then
                counts.constants = counts.constants + 1
                missingConstants[m.cls] = missingConstants[m.cls] or {}
                table.insert(missingConstants[m.cls], m.member)
                note(m.cls, nil)
            end
        elseif m.kind == "p" then
            if not (home.propertyNames and home.propertyNames[m.member]) then
                counts.properties = counts.properties + 1
                note(m.cls, "property `" .. m.member .. "` missing")
            end
        else
            local natives = lookup(m.cls, m.member)
            if not natives then
                counts.missing = counts.missing + 1
                note(m.cls, "`" .. m.member .. "` missing")
            else
                local static = m.kind == "s" or m.kind == "c"
                local refused = {}
                for _, form in ipairs(m.forms) do
                    local required = #form.args
                    while required > 0 and form.args[required]:match("%?$") do
                        required = required - 1
                    end
                    for n = required, #form.args do
                        local call = {}
                        for i = 1, n do
                            call[i] = form.args[i]:gsub("%?$", "")
                        end
                        local ok = false
                        for _, cname in ipairs(natives) do
                            local shape = shapes[cname]
                            ok = ok or (shape and takes(shape, m.cls ~= "-", static, call, form.results))
                        end
                        if not ok then
                            refused[#refused + 1] = form.text
                            break
                        end
                    end
                end
                if #refused > 0 then
                    counts.shape = counts.shape + 1
                    note(m.cls, "`" .. m.member .. "` does not take " .. table.concat(refused, "; "))
                end
            end
        end
    end

    put("## Against the engine's 2.1 surface")
    put("")
    put("Each 2.1 registration (scripting/lua/bindings/lua-surface-2.1.txt) against the bound surface: a")
    put("member counts when its class or a base registers the name with forms that take every 2.1 call")
    put("(each optional-argument length, the same kinds, a class argument or one derived from it) and")
    put("give at least as many results. Members the bound surface adds are not listed.")
    put("")
    put("| | differences |")
    put("|---|---:|")
    put("| classes without a table | ", counts.classes, " |")
    put("| functions missing | ", counts.missing, " |")
    put("| functions whose shape differs | ", counts.shape, " |")
    put("| properties missing | ", counts.properties, " |")
    put("| constants missing | ", counts.constants, " |")
    put("| left out on purpose (listed apart) | ", #leftOut, " |")
    put("")
    for _, cls in ipairs(drift) do
        local notes = byClass[cls]
        if missingConstants[cls] then
            notes[#notes + 1] = #missingConstants[cls] .. " constants missing: " .. table.concat(missingConstants[cls], ", ")
        end
        put("- ", cls == "-" and "(global)" or cls, ": ", table.concat(notes, "; "))
    end
    if #drift > 0 then
        put("")
    end
    if #leftOut > 0 then
        put("Left out on purpose (marked in the 2.1 list, with the reason):")
        put("")
        for _, row in ipairs(leftOut) do
            put("- ", row)
        end
        put("")
    end
end

local f = assert(io.open(reportPath, "w"))
f:write(table.concat(out, "\n"))
f:close()

if #unregistered > 0 then
    io.stderr:write("coverage.lua: the generated binding uses type names that registerScriptTypes lacks: " ..
                    table.concat(unregistered, ", ") .. "\n")
    os.exit(1)
end
