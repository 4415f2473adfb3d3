#!/usr/bin/env python3
"""Writes the rdbc sources of the baby model's game tables.

    gentables.py content   <content/root>      the game's own rows
    gentables.py overlay2  <overlay folder>    the second test root's tables

The long tables (parts, advices, tutorials) are regular enough to be
generated; run it again after changing a list below and commit the output.
"""
import os
import sys

STATS = ["Nourishment", "Love", "Happiness", "Health", "Cleanliness", "Energy"]


def table_def(name, fields):
    """fields: (name, type, link table or None, default or None)."""
    out = [f"[{name}]", f"s32 N_Fields = {len(fields)}"]
    for i, (fname, ftype, link, default) in enumerate(fields):
        code = {"text": 0, "int": 1, "u16": 1, "float": 2, "bool": 3, "link": 0}[ftype]
        out.append(f'string {i:02d}_Name = "{fname}"')
        if link:
            # "Table:Field": the link reads that field of the linked row.
            table, _, field = link.partition(":")
            out.append(f"string {i:02d}_LinkTable = {table}")
            if field:
                out.append(f"string {i:02d}_LinkField = {field}")
        out.append(f"u8 {i:02d}_Type = {code}")
        if default is not None:
            kind = {"int": "s32", "float": "float", "bool": "bool"}[ftype]
            out.append(f"{kind} {i:02d}_Default = {default}")
    return "\n".join(out) + "\n"


def value(ftype, name, v):
    if ftype == "text":
        return f'string "{name}" = "{v}"'
    if ftype == "int":
        return f's32 "{name}" = {v}'
    if ftype == "u16":
        return f'id "{name}" = {v}'  # a row's id, as links find it
    if ftype == "float":
        return f'float "{name}" = {v}'
    if ftype == "bool":
        return f'bool "{name}" = {"true" if v else "false"}'
    if ftype == "link":
        return f'link "{name}" = {v[0]} {v[1]}'
    raise ValueError(ftype)


def table_rows(name, fields, rows, comment=""):
    types = {f[0]: f[1] for f in fields}
    out = []
    if comment:
        out += ["; " + line for line in comment.splitlines()]
    out += [f"[{name}]", f"s32 N_Rows = {len(rows)}", ""]
    for i, row in enumerate(rows):
        out.append(f"[{name}_{i}]")
        for k, v in row.items():
            if v is None:
                continue
            out.append(value(types[k], k, v))
        out.append("")
    return "\n".join(out)


# ---------------------------------------------------------------------------
# Table layouts

MATERIAL_LISTS = ["EMat_hair", "EMat_head", "EMat_eyes", "EMat_body", "EMat_legs", "EMat_feet",
                  "EMat_Bib", "EMat_singlet", "EMat_Tshirt", "EMat_sweater", "EMat_nappy", "EMat_shorts"]
SLOTS = ["Head", "Body", "Legs", "Bib", "Shoes", "Eye_sx", "Eye_dx", "Hair"]
OBJ_VARS = ["Var Nourishment", "Var Love", "Var Happyness", "Var Health", "Var Cleanliness", "Var Energy"]
ROOMS = ["BathRoom", "Bedroom", "Romper Room", "Kitchen", "Garden"]


def object_fields(clothes):
    f = [("Name", "text", None, None), ("Description", "text", None, None), ("Gfx 3D", "text", None, None),
         ("Texture 1", "text", None, None), ("Texture 2", "text", None, None), ("Texture 3", "text", None, None),
         ("Shop Icon", "text", None, None), ("Tools Icon", "text", None, None), ("Price", "float", None, 0),
         ("From Month", "int", None, 0), ("To Month", "int", None, 18), ("Sex", "int", None, 0)]
    f += [(r, "bool", None, 0) for r in ROOMS]
    f += [("Wearing", "int", None, 20)]
    f += [(v, "int", None, 0) for v in OBJ_VARS]
    f += [("Category", "link", "ObjCategory", None), ("Max Quantity", "int", None, 9), ("Display %", "int", None, 100)]
    if clothes:
        f += [("Baby Wear", "link", "DB_Enemy", None), ("Beauty", "int", None, 0)]
    return f


FIELDS = {}
for m in MATERIAL_LISTS:
    FIELDS[m] = [("Material", "int", None, 0)]
FIELDS["Enemy_Parts"] = [("Map", "text", None, None), ("Mesh", "int", None, -1), ("Material", "text", None, None)]
FIELDS["DB_Enemy"] = [(s, "link", "Enemy_Parts", None) for s in SLOTS]
FIELDS["Toys"] = object_fields(False)
FIELDS["Food"] = object_fields(False)
FIELDS["Wellness"] = object_fields(False)
FIELDS["Clothes"] = object_fields(True)
FIELDS["ObjCategory"] = [("Name", "text", None, None)]
FIELDS["InventoryInit"] = [("Toys", "link", "Toys", None), ("Food", "link", "Food", None),
                           ("Wellness", "link", "Wellness", None), ("Clothes", "link", "Clothes", None),
                           ("Quantity", "int", None, 1), ("Force Used", "bool", None, 0)]
FIELDS["Relatives"] = [("Name", "text", None, None), ("Face", "text", None, None),
                       ("Gift Message", "text", None, None), ("Money Message", "text", None, None),
                       ("Min Money Gift", "float", None, 0), ("Max Money Gift", "float", None, 0),
                       ("Toys Gift", "link", "Toys", None), ("Food Gift", "link", "Food", None),
                       ("Wellness Gift", "link", "Wellness", None), ("Clothes Gift", "link", "Clothes", None)]
FIELDS["DB_BabyAnims"] = [("AnimID", "int", None, 0)]
FIELDS["StatsOnAction"] = ([(f"On {s}", "bool", None, 0) for s in STATS] + [("Frequency", "int", None, 100)] +
                           [(f"Var {s}", "int", None, 0) for s in STATS])
FIELDS["AnimOnStats"] = [("Anim", "link", "DB_BabyAnims", None), ("Stats", "link", "Stats", None),
                         ("Limit", "int", None, 0), ("As Upper limit", "bool", None, 0), ("Frequency", "int", None, 100)]
FIELDS["WordsOnStats"] = [("Word", "link", "DB_Words", None), ("Stats", "link", "Stats", None),
                          ("Limit", "int", None, 0), ("As Upper limit", "bool", None, 0), ("Frequency", "int", None, 100)]
FIELDS["DB_Words"] = [("Word", "text", None, None)]
WORD_LEARN = [("Word", "link", "DB_Words", None), ("times for incorrect", "int", None, 3),
              ("times for correct", "int", None, 5), ("sound while learning", "text", None, None),
              ("sound incorrect", "text", None, None), ("sound correct", "text", None, None)]
FIELDS["DB_Words_Phase2"] = WORD_LEARN
FIELDS["DB_Words_Phase3"] = WORD_LEARN
MG_STATS = ["Nourishment", "Love", "Happines", "Health", "Cleanliness", "Energy"]
FIELDS["Minigames"] = ([(f"{p} {s}", "int", None, 5) for p in ("Enter", "Var", "Limit") for s in MG_STATS] +
                       [("Success elapsed time", "int", None, 0), ("Failed elapsed time", "int", None, 0)])
FIELDS["Nanny"] = [("Advice", "text", None, None), ("Face", "text", None, None), ("Parameter", "int", None, 0),
                   ("Threshold", "int", None, 0)]
FIELDS["NannyAdvices"] = [("Message", "text", None, None), ("Face", "text", None, None), ("Sfx", "text", None, None)]
FIELDS["NannyTutorials"] = [("Message", "text", None, None), ("Level", "text", None, None)]
FIELDS["BeautyContest"] = [("Message", "text", None, None), ("Prize", "int", None, 0), ("Phase", "int", None, 0),
                           ("End Day", "int", None, 0), ("Win Soil", "int", None, 0), ("Entry Fee", "int", None, 0)]
# The six stats by index, the rows the "Stats" links of "AnimOnStats" and
# "WordsOnStats" name (the game keeps the row number; the names are texts).
FIELDS["Stats"] = [("Name", "text", None, None)]
# The development level "Test" reads a mini-game's moves: each move links
# its kind, whose "Value" is the move's value (a link finds the row whose
# "Id" is the link's number).
FIELDS["MGC5_MoveKinds"] = [("Id", "u16", None, None), ("Value", "int", None, 0)]
FIELDS["MGC5_Moves"] = ([("Moves", "link", "MGC5_MoveKinds:Value", None)] +
                        [(k, "int", None, 0) for k in ("Id", "FirstCheckPoint", "LastCheckPoint", "Direction",
                                                       "FirstFrame", "LastFrame")] +
                        [("Sound", "text", None, None)])
TABLES = list(FIELDS)

# ---------------------------------------------------------------------------
# The game's rows and texts (English, French)

TEXTS_EN = {}
TEXTS_FR = {}


def text(key, en, fr):
    TEXTS_EN[key] = en
    TEXTS_FR[key] = fr


# The baby scene the body tables describe: six meshes, one for each actor
# part (0 the head with its hair, 1 the body with its arms, 2 the legs with
# the feet, 3 the bib, 4 the left eye, 5 the right eye) over nine materials:
# 0 hair, 1 face, 2 eyes, 3 torso, 4 left arm, 5 right arm, 6 hips and legs,
# 7 feet, 8 bib. A garment list covers the skin it hides, so taking a garment
# off shows the skin texture put back on the same materials.
MATERIALS = {"EMat_hair": [0], "EMat_head": [1], "EMat_eyes": [2], "EMat_body": [3, 4, 5], "EMat_legs": [6],
             "EMat_feet": [7], "EMat_Bib": [8], "EMat_singlet": [3], "EMat_Tshirt": [3], "EMat_sweater": [3, 4, 5],
             "EMat_nappy": [6], "EMat_shorts": [6]}


def material_rows(name):
    return [{"Material": m} for m in MATERIALS[name]]


# Garments of the parts from 41 on, in turn: (mesh, material list).
GARMENTS = [(1, "EMat_singlet"), (1, "EMat_Tshirt"), (1, "EMat_sweater"), (2, "EMat_shorts"), (2, "EMat_feet")]


def part_rows(count=91):
    """Parts by id: 0-9 bibs (5 without a material list: its look is its mesh
    alone), 10-13 heads, 14-17 bodies, 18-21 bare legs, 22-29 eyes (even left,
    odd right), 30-39 hair, 40 the clean nappy, then garments in turn, 81-86
    the first outfits (T-shirt, shorts, shoes for gender 1, then gender 0),
    87-90 bare feet by ethnicity."""
    rows = []
    for i in range(count):
        if i < 10:
            mesh, lst = 3, "EMat_Bib"
        elif i < 14:
            mesh, lst = 0, "EMat_head"
        elif i < 18:
            mesh, lst = 1, "EMat_body"
        elif i < 22:
            mesh, lst = 2, "EMat_legs"
        elif i < 30:
            mesh, lst = 4 + i % 2, "EMat_eyes"
        elif i < 40:
            mesh, lst = 0, "EMat_hair"
        else:
            mesh, lst = GARMENTS[(i - 41) % len(GARMENTS)]
        rows.append({"Map": f"baby_part{i:03d}", "Mesh": mesh, "Material": lst})
    rows[5]["Material"] = "none"
    rows[40] = {"Map": "nappy_clean", "Mesh": 2, "Material": "EMat_nappy"}
    for k, (mesh, lst) in enumerate([(1, "EMat_Tshirt"), (2, "EMat_shorts"), (2, "EMat_feet")] * 2):
        rows[81 + k] = {"Map": f"first_outfit{k}", "Mesh": mesh, "Material": lst}
    for e in range(4):
        if 87 + e < count:
            rows[87 + e] = {"Map": f"baby_part{87 + e:03d}", "Mesh": 2, "Material": "EMat_feet"}
    return rows


def preset_rows():
    rows = []
    link = lambda i: ("Enemy_Parts", i)
    for e in range(4):  # base bodies by ethnicity: bare feet, the nappy on
        rows.append({"Head": link(10 + e), "Body": link(14 + e), "Legs": link(40), "Shoes": link(87 + e),
                     "Eye_sx": link(22), "Eye_dx": link(23), "Hair": link(30)})
    for c in range(4):  # eyes by colour
        rows.append({"Eye_sx": link(22 + 2 * c), "Eye_dx": link(23 + 2 * c)})
    for e in range(4):  # hair by ethnicity and colour
        for h in range(4):
            rows.append({"Hair": link(30 + (e * 4 + h) % 10)})
    # The garments' dresses from row 24 (the "Baby Wear" of the clothes):
    # body, legs and shoes parts (none: the slot is not covered).
    for body, legs, shoes in GARMENT_PRESETS:
        row = {}
        for slot, part in (("Body", body), ("Legs", legs), ("Shoes", shoes)):
            if part is not None:
                row[slot] = link(part)
        rows.append(row)
    rows.append({"Bib": link(6)})  # the bib
    return rows


# Rows 24 on of "DB_Enemy": bodysuit (teal singlet and shorts), pyjamas
# (green sweater, trousers, slippers), booties, party dress (pink T-shirt and
# skirt), pink and blue pyjamas, then the single garments: vest, T-shirt,
# sweater, trousers (rows 30 to 33) and the bib (row 34).
GARMENT_PRESETS = [(46, 54, None), (43, 59, 75), (None, None, 60), (47, 79, None), (63, 79, 55), (58, 74, 50),
                   (51, None, None), (52, None, None), (73, None, None), (None, 69, None)]


TOYS = [("TOY_RATTLE", "Rattle", "Hochet", "A rattle that jingles.", "Un hochet qui tinte.", 5.0, 0, 18, 4, 2),
        ("TOY_BEAR", "Teddy bear", "Ours en peluche", "A soft bear to hug.", "Un ours doux a cajoler.", 12.5, 3, 18, 5, 3),
        ("TOY_BLOCKS", "Blocks", "Cubes", "Wooden blocks to stack.", "Des cubes de bois a empiler.", 8.0, 9, 18, 6, 2),
        # The older baby's toys (from ten months on and later).
        ("TOY_BALL", "Ball", "Ballon", "A soft ball to roll.", "Un ballon doux a faire rouler.", 6.0, 10, 18, 28, 2),
        ("TOY_BOOK", "Picture book", "Livre d'images", "Big pictures to point at.",
         "De grandes images a montrer du doigt.", 7.5, 12, 18, 29, 2),
        ("TOY_PUZZLE", "Puzzle", "Puzzle", "Four big pieces.", "Quatre grosses pieces.", 9.0, 14, 18, 41, 2),
        # The garden's swing (object category 2): used from the objects
        # screen it is placed in the garden and starts the swing's game.
        ("TOY_SWING", "Swing", "Balancoire", "A little swing for the garden.",
         "Une petite balancoire pour le jardin.", 20.0, 0, 18, 2, 2),
        # The cradle's mobile (row 7, after the toys the shop already
        # listed: their slots stay): soft figures that turn over the cot in
        # the bedroom, a plush (category 5) as the bear is. Placed, it rocks
        # the cradle of the lullaby; the room keeps one plush out at a time,
        # so placing it puts the bear away and the other way round.
        ("TOY_MOBILE", "Cradle mobile", "Mobile de berceau", "Soft figures that turn over the cradle.",
         "Des figurines douces qui tournent au-dessus du berceau.", 10.0, 0, 18, 5, 2)]
FOODS = [("FOOD_MILK", "Milk", "Lait", "A bottle of milk.", "Un biberon de lait.", 2.5, 0, 18, 1, 3),
         # Food is given to the baby (object categories 1 and 3); category 2
         # is the swing's, which the objects screen starts the swing with.
         ("FOOD_PUREE", "Puree", "Puree", "Vegetable puree.", "Puree de legumes.", 3.0, 4, 18, 3, 3),
         ("FOOD_FRUIT", "Fruit", "Fruits", "Crushed fruit.", "Fruits ecrases.", 3.5, 6, 18, 3, 2),
         ("FOOD_BISCUIT", "Biscuit", "Biscuit", "A biscuit for teeth.", "Un biscuit pour les dents.", 1.5, 8, 18, 3, 1)]
WELLNESS = [("CARE_SOAP", "Soap", "Savon", "Gentle baby soap.", "Un savon doux.", 4.0, 0, 18, 7, 4),
            ("CARE_CREAM", "Cream", "Creme", "A soothing cream.", "Une creme apaisante.", 6.0, 0, 18, 8, 3)]
# The tools of the activities (shop "Wellness"): key, English, French, price, category, model. The
# mini-games show their models ("/objects/<model>" with the suffixes "d" dirty and "f" final of the
# bottle) and their "Tools Icon" pictures ("/menu/tool_<model>"): the nappy change takes 17 to 19, the
# bath 20 to 25, the bottle 30 to 33, the meal 37 to 40 and its ingredients 42 to 46.
TOOLS = [("CARE_NAPPIES", "Clean nappies", "Couches propres", 8.0, 17, "nappies"),
         ("CARE_TOWEL", "Towel", "Serviette", 3.0, 18, "towel"),
         ("CARE_NAPPY_CREAM", "Nappy cream", "Creme pour le change", 5.0, 19, "nappy_cream"),
         ("CARE_BATHTUB", "Baby bath", "Baignoire", 40.0, 20, "bathtub"),
         ("CARE_THERMOMETER", "Bath thermometer", "Thermometre de bain", 6.0, 21, "thermometer"),
         ("CARE_BATH_SOAP", "Bath soap", "Savon de bain", 3.0, 22, "bath_soap"),
         ("CARE_SPONGE", "Sponge", "Eponge", 3.5, 23, "sponge"),
         ("CARE_HAND_TOWEL", "Hand towel", "Petite serviette", 3.5, 24, "hand_towel"),
         ("CARE_HAIR_DRYER", "Hair dryer", "Seche-cheveux", 12.0, 25, "hair_dryer"),
         ("COOK_BOTTLE", "Baby bottle", "Biberon", 6.0, 30, "bottle"),
         ("COOK_FORMULA", "Formula milk", "Lait en poudre", 9.0, 31, "formula"),
         ("COOK_STERILIZER", "Sterilizer", "Sterilisateur", 20.0, 32, "sterilizer"),
         ("COOK_WARMER", "Bottle warmer", "Chauffe-biberon", 15.0, 33, "warmer"),
         ("COOK_SPOON", "Wooden spoon", "Cuillere en bois", 2.0, 37, "wooden_spoon"),
         ("COOK_POT", "Pot", "Casserole", 14.0, 38, "pot"),
         ("COOK_KNIFE", "Knife", "Couteau", 5.0, 39, "knife"),
         ("COOK_OIL", "Olive oil", "Huile d'olive", 4.0, 40, "oil"),
         ("COOK_RICE", "Rice cream", "Creme de riz", 2.0, 42, "rice"),
         ("COOK_TAPIOCA", "Tapioca cream", "Creme de tapioca", 2.5, 43, "tapioc"),
         ("COOK_MEAT", "Homogenized meat", "Viande mixee", 4.0, 45, "meat"),
         ("COOK_FISH", "Homogenized fish", "Poisson mixe", 4.5, 46, "fish")]
# Tools that shorten a timed cooking step while their "Var Health" is positive.
TOOL_HEALTH = {"COOK_STERILIZER": 1}
# What cooking makes or leaves (never sold: categories 0, 35 and 36): key,
# English, French, price, from month, category, model. A warm bottle's model less its last character is the
# empty bottle; a spoilt dish leaves the dirty "dish".
KITCHEN = [("FOOD_WARM_BOTTLE1", "Warm bottle (first milk)", "Biberon chaud (premier age)", 0.0, 0, 35, "bottlemilk1"),
           ("FOOD_WARM_BOTTLE2", "Warm bottle (second milk)", "Biberon chaud (deuxieme age)", 0.0, 0, 35, "bottlemilk2"),
           ("FOOD_EMPTY_BOTTLE", "Empty bottle", "Biberon vide", 0.0, 0, 0, "bottlemilk"),
           ("FOOD_RICE_DISH", "Rice pudding", "Riz au lait", 0.0, 0, 36, "potrice"),
           ("FOOD_TAPIOCA_DISH", "Tapioca soup", "Soupe au tapioca", 0.0, 0, 36, "pottapioc"),
           ("FOOD_MEAT_DISH", "Meat and rice", "Viande et riz", 0.0, 0, 36, "potmeat"),
           ("FOOD_FISH_DISH", "Fish and rice", "Poisson et riz", 0.0, 0, 36, "potfish"),
           ("FOOD_DIRTY_DISH", "Dirty dish", "Assiette sale", 0.0, 0, 0, "dish"),
           # The bottle made up in the kitchen: the bottle tool's model with
           # the making's suffix "f"; fed, it leaves the tool's own model.
           ("FOOD_MADE_BOTTLE", "Warm bottle", "Biberon chaud", 0.0, 0, 35, "bottlef"),
           ("FOOD_USED_BOTTLE", "Empty bottle", "Biberon vide", 0.0, 0, 0, "bottle")]


def extra_rows(items, first_index, kitchen):
    rows = []
    for i, it in enumerate(items):
        if kitchen:
            key, en, fr, price, frm, cat, model = it
        else:
            key, en, fr, price, cat, model = it
            frm = 8 if cat >= 42 else 0  # ingredients from nine months
        text(key, en, fr)
        text(key + "_DESC", en + ".", fr + ".")
        row = {"Name": key, "Description": key + "_DESC", "Gfx 3D": model, "Shop Icon": "icon_" + model,
               "Tools Icon": "tool_" + model, "Price": price, "From Month": frm, "To Month": 18, "Sex": 0,
               "BathRoom": cat in range(17, 26), "Bedroom": cat in range(17, 20), "Romper Room": cat in range(17, 20),
               "Kitchen": cat in range(30, 47) or cat == 0, "Garden": False, "Wearing": 20,
               "Category": ("ObjCategory", cat), "Max Quantity": 9}
        if kitchen and cat in (35, 36):
            row["Var Nourishment"] = 3
            row["Var Happyness"] = 1
        if key in TOOL_HEALTH:
            row["Var Health"] = TOOL_HEALTH[key]
        rows.append(row)
    return rows


# key, English, French, descriptions, price, from and to month, category,
# stat delta, "Baby Wear" (a "DB_Enemy" row of the garments'), beauty, sex.
CLOTHES = [("CLOTH_BODY", "Bodysuit", "Body", "A cotton bodysuit.", "Un body en coton.", 15.0, 0, 18, 14, 2, 24, 1),
           ("CLOTH_PYJAMA", "Pyjamas", "Pyjama", "Warm pyjamas.", "Un pyjama chaud.", 18.0, 0, 18, 47, 3, 25, 1),
           ("CLOTH_SHOES", "Booties", "Chaussons", "Knitted booties.", "Des chaussons tricotes.", 9.0, 2, 18, 26, 1, 26, 0),
           ("CLOTH_DRESS", "Party dress", "Robe de fete", "For the best days.", "Pour les grands jours.", 25.0, 5, 18, 14, 4, 27, 1),
           # Night wear and worn objects of one gender ("Sex" 1 for a girl,
           # gender 0; 2 for a boy, gender 1); worn objects have no dress.
           ("CLOTH_PYJAMA_PINK", "Pink pyjamas", "Pyjama rose", "Soft pyjamas with flowers.",
            "Un pyjama doux a fleurs.", 18.0, 0, 18, 47, 3, 28, 1, 1),
           ("CLOTH_PYJAMA_BLUE", "Blue pyjamas", "Pyjama bleu", "Soft pyjamas with boats.",
            "Un pyjama doux a bateaux.", 18.0, 0, 18, 47, 3, 29, 1, 2),
           ("CLOTH_BOW", "Hair bow", "Noeud", "A bow for her hair.", "Un noeud pour ses cheveux.", 4.0, 0, 18, 16, 1,
            None, 1, 1),
           ("CLOTH_CAP", "Sun cap", "Casquette", "A little cap for him.", "Une petite casquette pour lui.", 6.0, 0, 18,
            16, 1, None, 1, 2),
           # Single garments: a vest, a T-shirt, a sweater, trousers and a bib.
           ("CLOTH_VEST", "Vest", "Gilet", "A light cotton vest.", "Un gilet de coton leger.", 8.0, 0, 18, 10, 1, 30, 1),
           ("CLOTH_TSHIRT", "T-shirt", "Tee-shirt", "A yellow T-shirt.", "Un tee-shirt jaune.", 7.0, 0, 18, 11, 1, 31,
            1),
           ("CLOTH_SWEATER", "Sweater", "Pull", "A warm red sweater.", "Un pull rouge bien chaud.", 14.0, 0, 18, 12, 2,
            32, 2),
           ("CLOTH_TROUSERS", "Trousers", "Pantalon", "Purple trousers.", "Un pantalon violet.", 12.0, 2, 18, 13, 1, 33,
            1),
           ("CLOTH_BIB", "Bib", "Bavoir", "A bib for mealtimes.", "Un bavoir pour les repas.", 3.0, 0, 18, 15, 1, 34,
            0)]


# The stat an object given to the baby or used on it changes (the others
# take the column of their row number).
OBJ_STAT = {"TOY_RATTLE": "Var Happyness", "TOY_BEAR": "Var Love", "TOY_BLOCKS": "Var Happyness",
            "FOOD_MILK": "Var Nourishment", "FOOD_PUREE": "Var Nourishment", "FOOD_FRUIT": "Var Nourishment",
            "FOOD_BISCUIT": "Var Nourishment", "CARE_SOAP": "Var Cleanliness", "CARE_CREAM": "Var Health",
            "TOY_BALL": "Var Happyness", "TOY_BOOK": "Var Love", "TOY_PUZZLE": "Var Happyness",
            "TOY_SWING": "Var Happyness", "TOY_MOBILE": "Var Happyness"}


def object_rows(items, clothes=False):
    rows = []
    for i, it in enumerate(items):
        key, en, fr, den, dfr, price, frm, to, cat, delta = it[:10]
        text(key, en, fr)
        text(key + "_DESC", den, dfr)
        row = {"Name": key, "Description": key + "_DESC", "Gfx 3D": key.lower(), "Shop Icon": "icon_" + key.lower(),
               "Tools Icon": "tool_" + key.lower(), "Price": price, "From Month": frm, "To Month": to,
               "Sex": 0, "BathRoom": cat in (7, 8), "Bedroom": True, "Romper Room": True, "Kitchen": cat in (1, 2, 3),
               "Garden": cat in (4, 5, 6), "Wearing": 20, "Category": ("ObjCategory", cat), "Max Quantity": 9}
        row[OBJ_STAT.get(key, OBJ_VARS[i % 6])] = delta
        if clothes:
            if it[10] is not None:
                row["Baby Wear"] = ("DB_Enemy", it[10])
            row["Beauty"] = it[11] * 3 + 1
            row["Sex"] = it[12] if len(it) > 12 else (it[11] if i == 3 else 0)
        rows.append(row)
    return rows


CATEGORIES = ["none", "milk", "swing", "snack", "rattle", "plush", "blocks", "soap", "cream", "nappy",
              "vest", "tshirt", "sweater", "trousers", "bodysuit", "bib", "worn", "clean nappies", "towel",
              "nappy cream", "baby bath", "bath thermometer", "bath soap", "sponge", "hand towel", "hair dryer",
              "shoes", "hat", "ball", "book", "baby bottle", "formula milk", "sterilizer", "bottle warmer",
              "night light", "warm bottle", "prepared dish", "wooden spoon", "pot", "knife", "oil", "puzzle",
              "rice", "tapioca", "cheese", "meat", "fish", "night wear", "scarf"]
# French names of the categories (the English ones are the list above).
CATEGORIES_FR = {"none": "rien", "milk": "lait", "swing": "balancoire", "snack": "en-cas", "rattle": "hochet",
                 "plush": "peluche", "blocks": "cubes", "soap": "savon", "cream": "creme", "nappy": "couche",
                 "vest": "gilet", "tshirt": "tee-shirt", "sweater": "pull", "trousers": "pantalon",
                 "bodysuit": "body", "bib": "bavoir", "worn": "porte", "clean nappies": "couches propres",
                 "towel": "serviette", "nappy cream": "creme pour le change", "baby bath": "baignoire",
                 "bath thermometer": "thermometre de bain", "bath soap": "savon de bain", "sponge": "eponge",
                 "hand towel": "petite serviette", "hair dryer": "seche-cheveux", "shoes": "chaussures",
                 "hat": "bonnet", "ball": "ballon",
                 "book": "livre", "baby bottle": "biberon", "sterilizer": "sterilisateur",
                 "bottle warmer": "chauffe-biberon", "formula milk": "lait en poudre", "night light": "veilleuse",
                 "warm bottle": "biberon chaud", "prepared dish": "plat prepare",
                 "wooden spoon": "cuillere en bois", "pot": "casserole", "knife": "couteau",
                 "oil": "huile", "puzzle": "puzzle", "rice": "creme de riz", "tapioca": "creme de tapioca",
                 "cheese": "fromage", "meat": "viande", "fish": "poisson", "night wear": "tenue de nuit",
                 "scarf": "echarpe"}


def relatives_rows():
    text("RELATIVE_DOCTOR", "Doctor", "Docteur")
    text("RELATIVE_DOCTOR_SMALL", "The doctor came by. The bill: %s.", "Le docteur est passe. La note : %s.")
    text("RELATIVE_DOCTOR_LARGE", "The doctor treated the baby at length. The bill: %s.",
         "Le docteur a longuement soigne le bebe. La note : %s.")
    text("RELATIVE_GRANDMA", "Grandma", "Mamie")
    text("RELATIVE_GRANDMA_GIFT", "Grandma brought a present!", "Mamie a apporte un cadeau !")
    text("RELATIVE_GRANDMA_MONEY", "Grandma leaves you %s for the baby.", "Mamie vous laisse %s pour le bebe.")
    text("RELATIVE_UNCLE", "Uncle", "Tonton")
    text("RELATIVE_UNCLE_GIFT", "Your uncle has a surprise.", "Tonton a une surprise.")
    text("RELATIVE_UNCLE_MONEY", "Your uncle slips you %s.", "Tonton vous glisse %s.")
    return [
        # The doctor: 4 a stat point, so healing a sick baby of a new game
        # (a dozen points or so) takes about half of its first 100.
        {"Name": "RELATIVE_DOCTOR", "Face": "face_doctor", "Gift Message": "RELATIVE_DOCTOR_SMALL",
         "Money Message": "RELATIVE_DOCTOR_LARGE", "Min Money Gift": 4.0, "Max Money Gift": 40.0},
        {"Name": "RELATIVE_GRANDMA", "Face": "face_grandma", "Gift Message": "RELATIVE_GRANDMA_GIFT",
         "Money Message": "RELATIVE_GRANDMA_MONEY", "Min Money Gift": 20.0, "Max Money Gift": 50.0,
         "Toys Gift": ("Toys", 1), "Food Gift": ("Food", 0), "Clothes Gift": ("Clothes", 0)},
        {"Name": "RELATIVE_UNCLE", "Face": "face_uncle", "Gift Message": "RELATIVE_UNCLE_GIFT",
         "Money Message": "RELATIVE_UNCLE_MONEY", "Min Money Gift": 20.0, "Max Money Gift": 50.0,
         "Toys Gift": ("Toys", 2), "Wellness Gift": ("Wellness", 1)},
    ]


# The twenty words the baby can learn (word ids 0..19, one counter each):
# key, English, French. The sounds of a word are "<name>" said right and
# "<name>_wrong" said wrongly (content/sounds, a folder per language), the
# name being the key less "WORD_" in lower case; the speech recogniser
# listens for the same words (content/speech).
WORDS = [("WORD_MAMA", "mama", "maman"), ("WORD_PAPA", "papa", "papa"), ("WORD_BALL", "ball", "balle"),
         ("WORD_MILK", "milk", "lait"), ("WORD_NO", "no", "non"), ("WORD_YES", "yes", "oui"),
         ("WORD_BYE", "bye", "salut"), ("WORD_DOG", "dog", "chien"), ("WORD_CAT", "cat", "chat"),
         ("WORD_CAR", "car", "auto"), ("WORD_BEAR", "bear", "ours"), ("WORD_BOOK", "book", "livre"),
         ("WORD_SHOE", "shoe", "chaussure"), ("WORD_NOSE", "nose", "nez"), ("WORD_EAT", "eat", "manger"),
         ("WORD_MORE", "more", "encore"), ("WORD_WATER", "water", "eau"), ("WORD_BATH", "bath", "bain"),
         ("WORD_HAT", "hat", "chapeau"), ("WORD_DUCK", "duck", "canard")]
assert len(WORDS) == 20


def word_sound(word_id):
    return WORDS[word_id][0][len("WORD_"):].lower()


def word_row(word_id, incorrect, correct):
    name = word_sound(word_id)
    return {"Word": ("DB_Words", word_id), "times for incorrect": incorrect, "times for correct": correct,
            "sound while learning": "babble", "sound incorrect": name + "_wrong", "sound correct": name}


def phase_words(first, incorrect, correct):
    """A phase's list of the twenty words: the rows given first, then every
    other word with the phase's thresholds."""
    rows = list(first)
    taken = {r["Word"][1] for r in rows}
    rows += [word_row(w, incorrect, correct) for w in range(len(WORDS)) if w not in taken]
    return rows

# Alert numbers are row numbers, and two of them call the doctor: alert 0 at
# once and alert 9 the second time (Relatives). So row 0 is the sick baby
# and row 9 the sniffles; a hungry or dirty baby gets the nanny's word, not
# the doctor's bill. Rows 0 to 3 and 6 are repeated while unanswered.
ALERTS = [("sick", "The baby does not feel well.", "Le bebe ne se sent pas bien.", 3, 2),
          ("hungry", "The baby is hungry!", "Le bebe a faim !", 0, 2),
          ("lonely", "The baby wants a cuddle.", "Le bebe veut un calin.", 1, 2),
          ("bored", "The baby is bored.", "Le bebe s'ennuie.", 2, 2),
          ("dirty", "The baby needs a bath.", "Le bebe a besoin d'un bain.", 4, 2),
          ("tired", "The baby is very tired.", "Le bebe est tres fatigue.", 5, 2),
          ("peckish", "The baby could eat something.", "Le bebe mangerait bien.", 0, 4),
          ("grumpy", "The baby is getting grumpy.", "Le bebe devient grognon.", 2, 4),
          ("nappy", "Time to change the nappy.", "Il faut changer la couche.", 4, 4),
          ("sniffles", "The baby has the sniffles.", "Le bebe a le nez qui coule.", 3, 4),
          ("sleepy", "The baby is sleepy.", "Le bebe a sommeil.", 5, 4),
          ("happy", "What a happy baby!", "Quel bebe heureux !", -1, 8),
          # A well baby draws the family: a relative comes on the third time
          # alert 12 is raised, and on the second time alert 13 is.
          ("visit", "Someone may visit soon.", "Quelqu'un viendra bientot.", -1, 7),
          ("family", "The family asks for news of the baby.", "La famille demande des nouvelles du bebe.", -1, 6),
          # Alert 14 is the doctor's coming, set by the visit itself.
          ("doctor", "The doctor is on the way.", "Le medecin arrive.", 5, 0)]

ROOM_NAMES = [("Bathroom", "la salle de bain"), ("Bedroom", "la chambre"), ("Romper room", "la salle de jeux"),
              ("Kitchen", "la cuisine"), ("Garden", "le jardin")]
ROOM_LEVELS = ["Room_Bathroom", "Room_Bedroom", "Room_Romper", "Room_Kitchen", "Room_Garden"]

ADVICE_TOPICS = [("feed", "Feed the baby a little and often.", "Nourrissez le bebe peu et souvent."),
                 ("bath", "A warm bath keeps the baby clean.", "Un bain tiede garde le bebe propre."),
                 ("sleep", "Put the baby to bed when it yawns.", "Couchez le bebe quand il baille."),
                 ("play", "Play together to make the baby happy.", "Jouez ensemble pour le rendre heureux."),
                 ("cuddle", "A cuddle gives the baby love.", "Un calin donne de l'amour au bebe."),
                 ("health", "Watch the temperature for fever.", "Surveillez la temperature."),
                 ("shop", "The shop sells what the baby needs.", "La boutique vend ce dont le bebe a besoin."),
                 ("photo", "Take photos for the photo book.", "Prenez des photos pour l'album."),
                 ("words", "Talk to the baby to teach words.", "Parlez au bebe pour lui apprendre des mots."),
                 ("money", "Each night brings a little money.", "Chaque nuit rapporte un peu d'argent.")]


# Advices the game state tells by number. 81, 89, 90 are the heads of texts
# the game completes (missing tools, temperature, weight); 105 is a format of
# the prize, 107 and 108 of the food's name.
ADVICES = {
    29: ("The baby is busy with its toy and stays put.", "Le bebe s'occupe avec son jouet et reste la."),
    35: ("The baby does not want to eat now.", "Le bebe ne veut pas manger maintenant."),
    36: ("The baby is not in the mood to play.", "Le bebe n'a pas envie de jouer."),
    37: ("That one is used up.", "Celui-la est use jusqu'au bout."),
    69: ("Buy a teddy bear or a cradle mobile in the shop and place it in the bedroom first.",
         "Achetez un ours en peluche ou un mobile de berceau au magasin et installez-le d'abord dans la chambre."),
    76: ("Buy a swing in the shop and place it in the garden first.",
         "Achetez une balancoire au magasin et installez-la d'abord dans le jardin."),
    78: ("The prepared food went off: it had to be thrown away.", "Le plat prepare s'est abime : il a fallu le jeter."),
    79: ("That is not the right food for the baby's age.", "Ce n'est pas le bon repas pour l'age du bebe."),
    80: ("There is already something ready to eat.", "Il y a deja quelque chose de pret a manger."),
    81: ("You still need", "Il vous manque encore"),
    82: ("The baby is not old enough for that yet.", "Le bebe n'a pas encore l'age pour cela."),
    88: ("The baby is not in the mood for that now.", "Le bebe n'est pas d'humeur pour cela."),
    89: ("Temperature", "Temperature"),
    90: ("Weight", "Poids"),
    91: ("Fresh air does the baby good.", "Le grand air fait du bien au bebe."),
    92: ("The changing table is set up.", "La table a langer est installee."),
    99: ("It is late: time for bed.", "Il est tard : au lit !"),
    100: ("Good morning! A new day begins.", "Bonjour ! Une nouvelle journee commence."),
    101: ("It is getting dark: let's go back inside.", "La nuit tombe : rentrons."),
    105: ("Your photo won the beauty contest! Prize: %1.2f", "Votre photo a gagne le concours de beaute ! Prix : %1.2f"),
    106: ("Your photo did not win this time.", "Votre photo n'a pas gagne cette fois."),
    107: ("The baby enjoyed the %s. None left!", "Le bebe s'est regale : plus de %s !"),
    108: ("The baby ate the last %s.", "Le bebe a mange le dernier %s."),
}

# What the mini-games say, by the number each step shows.
MINIGAME_ADVICES = {
    # The clean room: each tool's spots (tools 0, 1, 2: a few left, done).
    1: ("Scrub the dirt away: take a tool on the right and rub each spot.",
        "Frottez la salete : prenez un outil a droite et frottez chaque tache."),
    2: ("A few spots are left for the sponge.", "Il reste quelques taches pour l'eponge."),
    3: ("The sponge's spots are gone.", "Les taches de l'eponge ont disparu."),
    4: ("A few spots are left for the brush.", "Il reste quelques taches pour la brosse."),
    5: ("The brush's spots are gone.", "Les taches de la brosse ont disparu."),
    6: ("A few spots are left for the cloth.", "Il reste quelques taches pour le chiffon."),
    7: ("The cloth's spots are gone.", "Les taches du chiffon ont disparu."),
    8: ("The room is clean! Touch the screen to go back.", "La piece est propre ! Touchez l'ecran pour revenir."),
    # The nappy.
    9: ("Time for a clean nappy.", "C'est l'heure d'une couche propre."),
    10: ("Open the nappy's two tabs.", "Ouvrez les deux attaches de la couche."),
    11: ("Slip the dirty nappy out.", "Retirez la couche sale."),
    12: ("Throw the dirty nappy in the bin.", "Jetez la couche sale a la poubelle."),
    13: ("Clean the baby with the towel.", "Nettoyez le bebe avec la serviette."),
    14: ("Spread a little cream from the jar.", "Mettez un peu de creme du pot."),
    15: ("Take a new nappy and put it under the baby.", "Prenez une couche neuve et glissez-la sous le bebe."),
    16: ("Close the new nappy with its tabs.", "Fermez la couche neuve avec ses attaches."),
    17: ("All clean and dry! Touch the screen to go back.", "Tout propre et sec ! Touchez l'ecran pour revenir."),
    # The bath.
    18: ("Put the thermometer in the tub.", "Mettez le thermometre dans la baignoire."),
    19: ("Fill the tub with the mixer: the water should be between 36 and 38 degrees.",
         "Remplissez la baignoire avec le mitigeur : l'eau doit etre entre 36 et 38 degres."),
    20: ("The water is just right. Touch the screen to bathe the baby.",
         "L'eau est parfaite. Touchez l'ecran pour baigner le bebe."),
    21: ("The water is not right for the baby. Touch the screen to start again.",
         "L'eau ne convient pas au bebe. Touchez l'ecran pour recommencer."),
    22: ("Soap the baby.", "Savonnez le bebe."),
    23: ("Wash every spot with the sponge.", "Lavez chaque endroit avec l'eponge."),
    24: ("Dry the baby's hair with the hair dryer.", "Sechez les cheveux du bebe avec le seche-cheveux."),
    25: ("Dry the baby with the towel.", "Sechez le bebe avec la serviette."),
    26: ("The baby is clean and dry!", "Le bebe est propre et sec !"),
    # Crawling.
    30: ("Help the baby crawl: touch its hands in turn.", "Aidez le bebe a ramper : touchez ses mains tour a tour."),
    31: ("Well done, keep going!", "Bravo, continuez !"),
    32: ("The baby is resting: when it is up again, touch the hand that shows.",
         "Le bebe se repose : quand il se releve, touchez la main qui s'affiche."),
    33: ("The baby crawled all the way! Touch the screen to go back.",
         "Le bebe a rampe jusqu'au bout ! Touchez l'ecran pour revenir."),
    34: ("The baby is tired of crawling. Touch the screen to go back.",
         "Le bebe est fatigue de ramper. Touchez l'ecran pour revenir."),
    # The bottle.
    38: ("Bring the bottle to the baby's mouth.", "Approchez le biberon de la bouche du bebe."),
    # The bottle's bar follows the touch's x: the knob (the milk) moves left
    # as the bottle empties, and the baby drinks on while it is on the green.
    39: ("Tilt the bottle: hold the touch left of the middle to keep the knob on the green.",
         "Inclinez le biberon : touchez a gauche du milieu pour garder le bouton sur le vert."),
    40: ("The baby stopped drinking. Bring the bottle back.", "Le bebe a arrete de boire. Redonnez-lui le biberon."),
    41: ("The bottle is empty! Touch the screen to go back.", "Le biberon est vide ! Touchez l'ecran pour revenir."),
    # Lulling.
    42: ("Rock the baby gently to sleep.", "Bercez doucement le bebe pour l'endormir."),
    43: ("Hold the touch left or right of the middle: keep the marker on the rocking zone.",
         "Touchez a gauche ou a droite du milieu : gardez le repere sur la zone."),
    46: ("The baby is crying: it did not fall asleep.", "Le bebe pleure : il ne s'est pas endormi."),
    47: ("The baby is fast asleep.", "Le bebe dort a poings fermes."),
    # Making the bottle.
    48: ("Put the dirty bottle in the sterilizer.", "Mettez le biberon sale dans le sterilisateur."),
    # The bottle's making, a step at a time (advice 48 + the step).
    49: ("The bottle is being sterilized: wait a moment.", "Le biberon se sterilise : patientez un instant."),
    50: ("Put the milk powder in the clean bottle.", "Mettez le lait en poudre dans le biberon propre."),
    51: ("The milk powder is in the bottle.", "Le lait en poudre est dans le biberon."),
    52: ("Put the bottle in the warmer.", "Mettez le biberon dans le chauffe-biberon."),
    53: ("The bottle is warming: wait a moment.", "Le biberon chauffe : patientez un instant."),
    54: ("The bottle is ready! Touch the screen to go back.", "Le biberon est pret ! Touchez l'ecran pour revenir."),
    # The meal: advice 55 + the recipe's step.
    55: ("Chop the vegetables: drag the knife down across them, three times.",
         "Coupez les legumes : passez le couteau de haut en bas dessus, trois fois."),
    56: ("Drag the vegetables into the pot on the stove.", "Glissez les legumes dans la casserole sur le feu."),
    57: ("Light the fire: touch the knob beside the stove.", "Allumez le feu : touchez le bouton a cote du feu."),
    58: ("Stir the pot with the top spoon until the fire's timer ends.",
         "Remuez la casserole avec la cuillere du haut jusqu'a la fin du minuteur."),
    59: ("Cooked! Let go of the spoon.", "C'est cuit ! Lachez la cuillere."),
    60: ("Drag the pot onto the dish.", "Glissez la casserole sur l'assiette."),
    61: ("The meal burnt: stir the pot while it cooks. Touch the screen to start again.",
         "Le repas a brule : remuez pendant la cuisson. Touchez l'ecran pour recommencer."),
    63: ("Served! Touch the screen to go on.", "C'est servi ! Touchez l'ecran pour continuer."),
    64: ("Now drag the cream into the pot.", "Glissez maintenant la creme dans la casserole."),
    65: ("Now drag the oil into the pot.", "Glissez maintenant l'huile dans la casserole."),
    66: ("Now drag the homogenized into the pot.", "Glissez maintenant l'homogeneise dans la casserole."),
    67: ("Stir the meal with the bottom spoon.", "Remuez le repas avec la cuillere du bas."),
    68: ("The meal is ready! Touch the screen to go back.", "Le repas est pret ! Touchez l'ecran pour revenir."),
    70: ("The meat goes into the meal.", "La viande rejoint le repas."),
    # The dish.
    71: ("Take a spoonful from the dish and bring it to the baby's mouth.",
         "Prenez une cuilleree dans l'assiette et portez-la a la bouche du bebe."),
    # The spoonful steams (72) until it is blown on: the held spoon waved;
    # brought to the mouth before that, the baby turns away (74); cooled,
    # it goes to the mouth (73).
    72: ("Blow on the spoon: it is too hot. Wave it gently to cool it.",
         "Soufflez sur la cuillere : c'est trop chaud. Agitez-la doucement pour la refroidir."),
    73: ("It has cooled: bring the spoon to the baby's mouth.",
         "C'est refroidi : portez la cuillere a la bouche du bebe."),
    74: ("Too hot for the baby! Wave the spoon to cool it first.",
         "Trop chaud pour le bebe ! Agitez d'abord la cuillere pour la refroidir."),
    77: ("The dish is empty! Touch the screen to go back.", "L'assiette est vide ! Touchez l'ecran pour revenir."),
    # Balancing.
    83: ("Keep the baby upright: when it leans, hold the touch on that side of the screen.",
         "Gardez le bebe debout : s'il penche, touchez l'ecran de ce cote."),
    84: ("Here comes another push.", "Attention, une autre poussee arrive."),
    85: ("The baby is leaning: hold the touch on the side it leans until it is upright.",
         "Le bebe penche : touchez l'ecran du cote ou il penche jusqu'a ce qu'il soit droit."),
    86: ("The baby kept its balance! Touch the screen to go back.",
         "Le bebe a garde l'equilibre ! Touchez l'ecran pour revenir."),
    87: ("The baby fell over. Touch the screen to go back.", "Le bebe est tombe. Touchez l'ecran pour revenir."),
    # Walking.
    93: ("Help the baby walk: touch its feet in turn.", "Aidez le bebe a marcher : touchez ses pieds tour a tour."),
    94: ("One more step!", "Encore un pas !"),
    95: ("The baby wobbles: stroke the bar down to steady it.",
         "Le bebe vacille : frottez la barre vers le bas pour le stabiliser."),
    96: ("Steady again. Go on walking.", "De nouveau stable. Continuez a marcher."),
    97: ("The baby walked! Touch the screen to go back.", "Le bebe a marche ! Touchez l'ecran pour revenir."),
    98: ("The baby fell down. Touch the screen to go back.", "Le bebe est tombe. Touchez l'ecran pour revenir."),
    # The swing.
    102: ("Hold the touch left or right: push the swing when the marker is in the zone.",
         "Touchez a gauche ou a droite : poussez quand le repere est dans la zone."),
    103: ("Push now!", "Poussez maintenant !"),
    104: ("The baby loves the swing!", "Le bebe adore la balancoire !"),
}
assert not set(MINIGAME_ADVICES) & set(ADVICES)
ADVICES.update(MINIGAME_ADVICES)

# What the quick action, the lullaby and the room say: what to do and how it
# went.
ADVICES.update({
    27: ("The baby slid too far away. Touch the screen to go back.",
         "Le bebe a glisse trop loin. Touchez l'ecran pour revenir."),
    28: ("You caught the baby in time! Touch the screen to go back.",
         "Vous avez rattrape le bebe a temps ! Touchez l'ecran pour revenir."),
    44: ("Well done: the marker is on the rocking zone.",
         "Bravo : le repere est sur la zone de bercement."),
    45: ("The marker left the zone: move the held touch toward the zone to bring it back.",
         "Le repere a quitte la zone : deplacez le doigt vers la zone pour l'y ramener."),
    75: ("Catch the baby before it slides away: hold it and pull it back.",
         "Rattrapez le bebe avant qu'il ne glisse trop loin : tenez-le et ramenez-le."),
    109: ("Up you go! The baby is in your arms.",
         "Hop ! Le bebe est dans vos bras."),
})


def advice_rows():
    rows = [{"Message": "ADVICE_000", "Face": "", "Sfx": ""}]
    text("ADVICE_000", "", "")
    for i in range(1, 110):
        key, en, fr = ADVICE_TOPICS[(i - 1) % len(ADVICE_TOPICS)]
        n = (i - 1) // len(ADVICE_TOPICS) + 1
        k = f"ADVICE_{i:03d}"
        if i in ADVICES:
            text(k, *ADVICES[i])
        else:
            text(k, f"{en} (tip {n})", f"{fr} (conseil {n})")
        sfx = ["nanny_hint", "0:nanny_ding", "1:music_nanny", ""][i % 4]
        rows.append({"Message": k, "Face": f"nanny_{key}" if i % 5 else "", "Sfx": sfx})
    return rows


def tutorial_rows(count=23):
    rows = []
    for i in range(count):
        k = f"TUTORIAL_{i:02d}"
        # Every tutorial is told on the nanny's screen, the level "Tutorial".
        level = "Tutorial"
        if i == 0:
            text(k, "The story of your baby ends here. Thank you!", "L'histoire de votre bebe s'acheve ici. Merci !")
        elif i == 1:
            text(k, "The nanny took the baby to rest.", "La nounou a emmene le bebe se reposer.")
        elif i == 22:
            text(k, "Welcome! Your baby has arrived.", "Bienvenue ! Votre bebe est arrive.")
        elif i < 22:
            phase, room = divmod(i - 2, 5)
            en, fr = ROOM_NAMES[room]
            text(k, f"{en}, age {phase + 1}: look around.", f"{fr.capitalize()}, age {phase + 1} : regardez autour.")
        else:
            text(k, f"Extra tutorial {i}.", f"Tutoriel en plus {i}.")
        rows.append({"Message": k, "Level": level})
    return rows


def contest_rows():
    rows = []
    for p, (prize, end, soil, fee) in enumerate([(100, 8, 9, 10), (150, 8, 10, 15), (200, 8, 11, 20),
                                                 (300, 8, 12, 25)]):
        k = f"CONTEST_MSG_{p}"
        text(k, "Beauty contest! Entry fee %s, prize %s. Send a photo before %s.",
             "Concours de beaute ! Inscription %s, prix %s. Envoyez une photo avant le %s.")
        rows.append({"Message": k, "Prize": prize, "Phase": p, "End Day": end, "Win Soil": soil, "Entry Fee": fee})
    return rows


# What a success of each activity does to the baby: {stat: delta}, each
# toward limit 10 (the night's row is its own). Cooking makes food and
# changes nothing; rows 11 and 13 (an object given) only lend their limits.
MG_EFFECTS = {0: {"Health": 1, "Happines": 1},                      # clean a room
              1: {"Cleanliness": 4, "Happines": 1},                 # change the nappy
              2: {"Happines": 2, "Love": 1, "Energy": -1},          # crawling
              3: {"Happines": 2, "Love": 1, "Energy": -1},          # walking
              4: {"Happines": 2, "Love": 1, "Energy": -1},          # balance
              5: {"Energy": 4, "Happines": 1},                      # lull to sleep
              8: {"Nourishment": 4, "Love": 1},                     # the bottle
              9: {"Nourishment": 4, "Happines": 1},                 # the dish
              10: {"Cleanliness": 5, "Health": 1, "Happines": 1},   # the bath
              14: {"Happines": 2, "Love": 1},                       # the swing
              15: {"Happines": 1},                                  # a quick action
              16: {"Love": 1}}                                      # words


def minigame_rows():
    rows = []
    # Entry levels: a full or spotless baby refuses nothing by them (10), a
    # sad, lonely, sick or exhausted one refuses (below 1, 1, 2, 2).
    enter = {"Nourishment": 10, "Love": 1, "Happines": 1, "Health": 2, "Cleanliness": 10, "Energy": 2}
    for i in range(17):
        row = {f"Enter {s}": enter[s] for s in MG_STATS}
        if i != 2:  # row 2 keeps the table's defaults of the columns it lacks
            row.update({f"Var {s}": 0 for s in MG_STATS})
            row.update({f"Limit {s}": 10 for s in MG_STATS})
        if i == 13:  # food: a baby fed to 10 wants no more
            row["Enter Nourishment"] = 9
        if i == 5:  # rest: a baby full of energy (above 9) refuses it
            row["Enter Energy"] = 9
        for stat, delta in MG_EFFECTS.get(i, {}).items():
            row[f"Var {stat}"] = delta
            row[f"Limit {stat}"] = 10 if delta > 0 else 1
        row["Success elapsed time"] = 30 + 15 * (i % 4)
        row["Failed elapsed time"] = 15
        rows.append(row)
    rows[12] = {"Var Energy": 5, "Limit Energy": 10, "Var Nourishment": -2, "Limit Nourishment": 0,
                "Success elapsed time": 600, "Failed elapsed time": 600}
    return rows


STAT_NAMES = [("Nourishment", "Nutrition"), ("Love", "Amour"), ("Happiness", "Bonheur"), ("Health", "Sante"),
              ("Cleanliness", "Proprete"), ("Energy", "Energie")]


def stats_rows():
    """The actions the baby's behaviours try, by row: 0 picked up, 1 stroked,
    2 played with (near double tap), 3 tickled, 4 rubbed, 5 called (far
    double tap), 6 spoken to, 7 yelled at, 8 blown at, 9 peekaboo found with
    its first word, 10 peekaboo found, 11 peekaboo hidden, 12 a night's sleep."""
    for i, (en, fr) in enumerate(STAT_NAMES):
        text(f"STAT_{i}", en, fr)
    return [{f"On {s}": s in ("Love", "Health") for s in STATS} | {"Frequency": 100, "Var Love": 2},
            {"Frequency": 50, "Var Happiness": 1},
            {"On Energy": True, "Frequency": 80, "Var Energy": -1, "Var Happiness": 1},
            {"Frequency": 100, "Var Happiness": 1},
            {"Frequency": 100, "Var Love": 1},
            {"Frequency": 100, "Var Happiness": 1, "Var Love": 1},
            {"Frequency": 100, "Var Love": 1},
            {"Frequency": 100, "Var Happiness": -1},
            {"Frequency": 100, "Var Happiness": 1},
            {"Frequency": 100, "Var Happiness": 2},
            {"Frequency": 100, "Var Happiness": 1},
            {"Frequency": 100},
            {"Frequency": 100, "Var Energy": 1}]


def anim_stats_rows():
    """What the baby does by itself for its stats: (animation id, stat,
    limit, upper, frequency). A well-kept baby (every stat at 5) plays none;
    an unhappy one (Happiness below 4) only id 12."""
    rows = [(12, 2, 4, False, 100), (40, 5, 7, True, 60),
            (58, 0, 3, False, 80),   # hungry
            (59, 1, 3, False, 70),   # lonely
            (60, 3, 3, False, 80),   # unwell
            (61, 4, 3, False, 70),   # dirty
            (64, 5, 3, False, 90),   # tired
            (65, 2, 8, True, 50),    # merry
            (67, 1, 8, True, 50)]    # loving
    return [{"Anim": ("DB_BabyAnims", a), "Stats": ("Stats", s), "Limit": lim, "As Upper limit": up, "Frequency": f}
            for a, s, lim, up, f in rows]


def word_stats_rows():
    """The words the baby says by itself (once learned far enough): (word,
    stat, limit, upper, frequency); none at stats of 5 but the first two."""
    rows = [(0, 1, 6, True, 100), (2, 2, 5, True, 50),
            (1, 1, 7, True, 60), (3, 0, 3, False, 90), (14, 0, 3, False, 70), (16, 0, 2, False, 60),
            (17, 4, 3, False, 70), (4, 2, 3, False, 60), (6, 5, 3, False, 50), (10, 2, 7, True, 40),
            (7, 2, 8, True, 40), (9, 2, 8, True, 40), (15, 2, 8, True, 50), (5, 1, 8, True, 40)]
    return [{"Word": ("DB_Words", w), "Stats": ("Stats", s), "Limit": lim, "As Upper limit": up, "Frequency": f}
            for w, s, lim, up, f in rows]


def moves_rows():
    """The moves of the development level "Test": (kind id, id, first and
    last checkpoint, direction, first and last frame, sound)."""
    rows = [(0, 0, 0, 1, 1, 0, 30, "mg_click"), (1, 1, 1, 2, 1, 31, 60, "mg_click"),
            (2, 2, 2, 3, -1, 61, 90, "mg_chop"), (1, 3, 3, 0, -1, 91, 120, "mg_chop")]
    keys = ("Id", "FirstCheckPoint", "LastCheckPoint", "Direction", "FirstFrame", "LastFrame")
    return [{"Moves": ("MGC5_MoveKinds", r[0])} | dict(zip(keys, r[1:7])) | {"Sound": r[7]} for r in rows]


def move_kind_rows():
    """The kinds of moves (a step, a turn, a jump) and their values; each
    row's "Id" is its row number, so that a link finds it either way."""
    return [{"Id": i, "Value": v} for i, v in enumerate((10, 20, 40))]


def build_content():
    text("DEFAULT_NAME", "BABY", "BEBE")
    text("CONTEST_SEND", "Send this photo to the contest?", "Envoyer cette photo au concours ?")
    text("CONTEST_PHOTOSENT", "Your photo is in the contest.", "Votre photo participe au concours.")
    text("CONTEST_NOTREADY", "The contest is not open yet.", "Le concours n'est pas encore ouvert.")
    text("CONTEST_WRONGPHASE", "This photo is from another age.", "Cette photo est d'un autre age.")
    text("RELATIVE_PAY_DOCTOR", "A relative pays the doctor for you.", "Un proche paie le docteur pour vous.")
    text("RELATIVE_CHECKINV_TOYS", "Look for %s among your toys.", "Cherchez %s parmi vos jouets.")
    text("RELATIVE_CHECKINV_FOOD", "Look for %s in the kitchen.", "Cherchez %s dans la cuisine.")
    text("RELATIVE_CHECKINV_WELLNESS", "Look for %s in the bathroom.", "Cherchez %s dans la salle de bain.")
    text("RELATIVE_CHECKINV_CLOTHES", "Look for %s in the wardrobe.", "Cherchez %s dans l'armoire.")
    rows = {m: material_rows(m) for m in MATERIAL_LISTS}
    rows["Enemy_Parts"] = part_rows()
    rows["DB_Enemy"] = preset_rows()
    rows["Toys"] = object_rows(TOYS)
    # The swing stands in the garden alone; its model is the garden's swing.
    # The cradle's mobile hangs in the bedroom alone; its model is the
    # bedroom's mobile.
    for row in rows["Toys"]:
        if row["Name"] == "TOY_SWING":
            row.update({"Bedroom": False, "Romper Room": False, "Kitchen": False, "Garden": True,
                        "Gfx 3D": "room_swing"})
        if row["Name"] == "TOY_MOBILE":
            row.update({"Bedroom": True, "Romper Room": False, "Kitchen": False, "Garden": False,
                        "Gfx 3D": "mobile"})
    rows["Food"] = object_rows(FOODS) + extra_rows(KITCHEN, len(FOODS), True)
    rows["Wellness"] = object_rows(WELLNESS) + extra_rows(TOOLS, len(WELLNESS), False)
    rows["Clothes"] = object_rows(CLOTHES, True)
    rows["ObjCategory"] = [{"Name": "CATEGORY_" + c.upper().replace(" ", "_")} for c in CATEGORIES]
    for c in CATEGORIES:
        text("CATEGORY_" + c.upper().replace(" ", "_"), c, CATEGORIES_FR[c])
    rows["InventoryInit"] = [{"Food": ("Food", 0), "Quantity": 3},
                             {"Wellness": ("Wellness", 0), "Quantity": 2},
                             {"Clothes": ("Clothes", 0), "Quantity": 1, "Force Used": True}]
    rows["Relatives"] = relatives_rows()
    # One row a baby animation id, 0 to 95: row i plays id i. The room
    # objects' reactions link the rows of the ids they play (45, the first of
    # a sequence, is the '-' that makes the reactions play in turn).
    rows["DB_BabyAnims"] = [{"AnimID": i} for i in range(96)]
    rows["Stats"] = [{"Name": f"STAT_{i}"} for i in range(len(STATS))]
    rows["StatsOnAction"] = stats_rows()
    rows["AnimOnStats"] = anim_stats_rows()
    rows["DB_Words"] = []
    for k, en, fr in WORDS:
        text(k, en, fr)
        rows["DB_Words"].append({"Word": k})
    # Phase 2 (nine to twelve months) learns every word, its first rows
    # the odd ones: "papa" said right from its wrong threshold on (a correct
    # threshold of 0) and "no" never said right (a threshold above the
    # counters' 60); phase 3 learns them again, faster.
    rows["DB_Words_Phase2"] = phase_words([word_row(0, 3, 5), word_row(1, 4, 0), word_row(4, 2, 70)], 3, 6)
    rows["DB_Words_Phase3"] = phase_words([word_row(2, 3, 6), word_row(3, 2, 4), word_row(0, 1, 3)], 2, 4)
    rows["WordsOnStats"] = word_stats_rows()
    rows["Minigames"] = minigame_rows()
    rows["Nanny"] = []
    for face, en, fr, stat, threshold in ALERTS:
        k = "ALERT_" + face.upper()
        text(k, en, fr)
        rows["Nanny"].append({"Advice": k, "Face": "nanny_" + face, "Parameter": stat, "Threshold": threshold})
    rows["NannyAdvices"] = advice_rows()
    rows["NannyTutorials"] = tutorial_rows()
    rows["BeautyContest"] = contest_rows()
    rows["MGC5_MoveKinds"] = move_kind_rows()
    rows["MGC5_Moves"] = moves_rows()
    return rows


def write(path, body, encoding=None):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding=encoding) as f:
        f.write(body)


def write_tables(root, rows, header):
    for name, r in rows.items():
        write(os.path.join(root, "database", name + ".txt"),
              f"; {header}\n" + table_rows(name, FIELDS[name], r))


MARK = "; The baby model's texts (written by tools/gamefixtures/gentables.py)."


def texts(keys):
    out = []
    for k, v in keys.items():
        out.append(f'string {k} = "{v}"')
    return "\n".join(out) + "\n"


def main():
    mode, root = sys.argv[1], sys.argv[2]
    if mode == "content":
        rows = build_content()
        write_tables(root, rows, "Written by tools/gamefixtures/gentables.py: the baby model's table.")
        defs = ["; The game's table definitions (written by tools/gamefixtures/gentables.py).",
                "[DBDefinitions]", f"s32 N_DB = {len(TABLES)}"]
        defs += [f"string DB_{i:02d} = {t}" for i, t in enumerate(TABLES)]
        body = "\n".join(defs) + "\n\n" + "\n".join(table_def(t, FIELDS[t]) for t in TABLES)
        write(os.path.join(root, "database", "DBDefs.txt"), body)
        for lang, keys in (("English", TEXTS_EN), ("French", TEXTS_FR)):
            path = os.path.join(root, "languages", lang + ".txt")
            # The texts are Windows-1252 bytes (the keyboards' accented
            # capitals): read and written back byte for byte.
            with open(path, encoding="latin-1") as f:
                before, _, after = f.read().partition(MARK)
            # Sections after the generated block (from its first blank line)
            # belong to other writers: kept as they are.
            tail = after.split("\n\n", 1)[1] if "\n\n" in after else ""
            write(path, before.rstrip("\n") + "\n" + MARK + "\n" + texts(keys) + ("\n" + tail if tail else ""),
                  "latin-1")
    elif mode == "hostile":
        build_content()
        keys = dict(TEXTS_EN)
        # Translations that are formats of other conversions than their callers pass.
        keys["CONTEST_MSG_0"] = "Fee %d, prize %s, until %s."
        keys["CONTEST_MSG_1"] = "%s %s %s %s %s"
        keys["RELATIVE_GRANDMA_MONEY"] = "Grandma gives %d."
        keys["RELATIVE_CHECKINV_TOYS"] = "%s %s %s %s %s"
        keys["DEFAULT_NAME"] = "%s%s%s%s%s"
        write(os.path.join(root, "languages", "Hostile.txt"),
              "; A test language whose texts hold stray conversions (gentables.py hostile).\n[Texts]\n" + texts(keys))
        langs = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "content", "root", "LangSets.txt")
        with open(langs) as f:
            body = f.read().replace("s32 Num = 2", "s32 Num = 3")
        body += ("\n[Lang_2]\nstring Name = Hostile\nstring File = Hostile\nstring Folder = hst\n"
                 "string Prefix = xx\nu16b OSLang = 9\nu8 ASRLang = 1\n")
        write(os.path.join(root, "LangSets.txt"), "; The content's languages and a hostile test language.\n" + body)
    elif mode == "overlay2":
        build_content()
        head = "Second test root (tools/gamefixtures/gentables.py): "
        words = [{"Word": ("DB_Words", 25 if i == 3 else i % 5), "times for incorrect": 1, "times for correct": 2,
                  "sound while learning": "babble", "sound incorrect": "wrong", "sound correct": "right"}
                 for i in range(25)]
        write_tables(root, {"DB_Words_Phase2": words}, head + "25 words, one naming word 25.")
        write_tables(root, {"Enemy_Parts": part_rows(130)}, head + "130 parts, above the 126 a table holds.")
        write_tables(root, {"NannyTutorials": tutorial_rows(24)}, head + "24 tutorials, one above the 23 ids.")
        write_tables(root, {"Relatives": relatives_rows()[:1]}, head + "the doctor alone.")
        write_tables(root, {"BeautyContest": []}, head + "no contest.")
    else:
        sys.exit("usage: gentables.py content|overlay2 <root>")


if __name__ == "__main__":
    main()
